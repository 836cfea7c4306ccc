import { buildSettings } from '../build-settings';
import { buildAuthConfig } from './auth-config';

const globals = globalThis as Record<string, unknown>;

function enterShell(invoke = vi.fn().mockResolvedValue(null)) {
  globals['__TARNWELL_SHELL__'] = true;
  globals['__TARNWELL_OS__'] = { type: 'windows' };
  globals['__TARNWELL_IPC__'] = { invoke, registerCallback: () => 1, unregisterCallback: () => undefined };
  return invoke;
}

afterEach(() => {
  delete globals['__TARNWELL_SHELL__'];
  delete globals['__TARNWELL_OS__'];
  delete globals['__TARNWELL_IPC__'];
  vi.restoreAllMocks();
});

describe('buildAuthConfig', () => {
  const development = `${buildSettings.developmentServerOrigin}/callback`;

  it.each([
    // [where, service address, issuer, audience, redirect URI; sign-outs return to the logout page]
    ['browser', 'https://localhost:8443', buildSettings.identityProviderUrl, buildSettings.serviceUrl, development],
    ['browser', 'https://app.tarnwell.de', 'https://sso.tarnwell.de', 'https://app.tarnwell.de', 'https://orvane.tarnwell.de/callback'],
    ['browser', 'https://app-test.example.org', 'https://sso-test.example.org', 'https://app-test.example.org', 'https://orvane-test.example.org/callback'],
    ['shell', 'https://app.tarnwell.de', 'https://sso.tarnwell.de', 'https://app.tarnwell.de', 'tarnwell-orvane://callback'],
    ['shell', 'https://localhost', buildSettings.identityProviderUrl, buildSettings.serviceUrl, 'tarnwell-orvane://callback'],
  ])('in a %s, %s signs in at %s for %s and comes back to %s', (where, address, issuer, audience, redirectUri) => {
    if (where === 'shell') enterShell();

    expect(buildAuthConfig(address)).toMatchObject({
      issuer,
      redirectUri,
      postLogoutRedirectUri: redirectUri.replace(/callback$/, 'logout'),
      customQueryParams: { audience },
      clientId: 'orvane',
      responseType: 'code',
      scope: 'openid profile email offline_access',
      showDebugInformation: false,
      clockSkewInSec: 0,
    });
  });

  it('opens sign-in addresses in the system browser in a release build of the program', async () => {
    const invoke = enterShell();
    const unopened = vi.fn();
    buildAuthConfig('https://app.tarnwell.de', unopened).openUri!('https://sso.tarnwell.de/auth?x=1');
    expect(invoke).toHaveBeenCalledWith('opener:open_url', { url: 'https://sso.tarnwell.de/auth?x=1' });

    const failure = new Error('no handler');
    invoke.mockRejectedValue(failure);
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    buildAuthConfig('https://app.tarnwell.de', unopened).openUri!('https://sso.tarnwell.de/auth');
    await vi.waitFor(() => expect(consoleError).toHaveBeenCalledWith('Error opening URI:', failure));
    expect(unopened).toHaveBeenCalledExactlyOnceWith('https://sso.tarnwell.de/auth');
  });
});
