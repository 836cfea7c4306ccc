import { buildSettings } from '../build-settings';
import { SignInReturn } from '../shell/platform';
import { FakePlatform } from '../shell/testing/fake-platform';
import { buildAuthConfig } from './auth-config';

afterEach(() => vi.restoreAllMocks());

describe('buildAuthConfig', () => {
  const development = `${buildSettings.developmentServerOrigin}/callback`;

  it.each<[SignInReturn, string, string, string, string]>([
    // [how the sign-in returns, service address, issuer, audience, redirect URI; sign-outs return to the logout page]
    ['page', 'https://localhost:8443', buildSettings.identityProviderUrl, buildSettings.serviceUrl, development],
    ['page', 'https://app.tarnwell.de', 'https://sso.tarnwell.de', 'https://app.tarnwell.de', 'https://orvane.tarnwell.de/callback'],
    ['page', 'https://app-test.example.org', 'https://sso-test.example.org', 'https://app-test.example.org', 'https://orvane-test.example.org/callback'],
    ['program-link', 'https://app.tarnwell.de', 'https://sso.tarnwell.de', 'https://app.tarnwell.de', 'tarnwell-orvane://callback'],
    ['program-link', 'https://localhost', buildSettings.identityProviderUrl, buildSettings.serviceUrl, 'tarnwell-orvane://callback'],
    ['development-server', 'https://app.tarnwell.de', 'https://sso.tarnwell.de', 'https://app.tarnwell.de', development],
  ])('returning by %s, %s signs in at %s for %s and comes back to %s', (signInReturn, address, issuer, audience, redirectUri) => {
    expect(buildAuthConfig(address, new FakePlatform({ signInReturn }))).toMatchObject({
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

  it.each([
    // [service address, permitted service domains, issuer, audience]
    ['https://localhost', ['localhost'], buildSettings.identityProviderUrl, buildSettings.serviceUrl],
    // A host that merely contains the word is someone else's service, with an identity provider of its own.
    ['https://localhost.attacker.example', ['localhost'], 'https://localhost.attacker.example', 'https://localhost.attacker.example'],
    ['https://app.localhost-tarnwell.de', ['localhost'], 'https://sso.localhost-tarnwell.de', 'https://app.localhost-tarnwell.de'],
    // A production build knows no service on this computer: its tokens never go there.
    ['https://localhost', ['tarnwell.de'], 'https://localhost', 'https://localhost'],
  ])('%s with the domains %j signs in at %s for %s', (address, domains, issuer, audience) => {
    const config = buildAuthConfig(address, new FakePlatform({ signInReturn: 'program-link' }), undefined, domains);
    expect(config).toMatchObject({ issuer, customQueryParams: { audience } });
  });

  it('opens sign-in addresses with the platform when the answer comes through the program link', async () => {
    const platform = new FakePlatform({ signInReturn: 'program-link' });
    const unopened = vi.fn();
    buildAuthConfig('https://app.tarnwell.de', platform, unopened).openUri!('https://sso.tarnwell.de/auth?x=1');
    await vi.waitFor(() => expect(platform.openedUrls).toEqual(['https://sso.tarnwell.de/auth?x=1']));

    const failure = new Error('no handler');
    platform.openUrlFailure = failure;
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    buildAuthConfig('https://app.tarnwell.de', platform, unopened).openUri!('https://sso.tarnwell.de/auth');
    await vi.waitFor(() => expect(consoleError).toHaveBeenCalledWith('Error opening URI:', 'Error: no handler'));
    expect(unopened).toHaveBeenCalledExactlyOnceWith('https://sso.tarnwell.de/auth');
  });
});
