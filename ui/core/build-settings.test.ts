import production from '../build-settings/production.json';
import sandbox from '../build-settings/sandbox.json';
import { BuildSettings } from './build-settings';

const isOrigin = (text: string, scheme: string) => {
  const url = new URL(text);
  return url.protocol === scheme && url.origin === text;
};

// The shell's build reads serviceUrl from the same files as its settings store default.
describe.each([
  ['sandbox', sandbox as BuildSettings],
  ['production', production as BuildSettings],
])('%s build settings', (_, settings) => {
  it('name an https service origin and identity provider', () => {
    expect(isOrigin(settings.serviceUrl, 'https:')).toBe(true);
    expect(new URL(settings.identityProviderUrl).protocol).toBe('https:');
    expect(settings.identityProviderUrl.endsWith('/')).toBe(false);
  });

  it('list the service domains, the service host among them', () => {
    const host = new URL(settings.serviceUrl).hostname;
    expect(settings.serviceDomains.length).toBeGreaterThan(0);
    expect(settings.serviceDomains.some((domain) => host === domain || host.endsWith(`.${domain}`))).toBe(true);
  });

  it('name the development server and the map tile service by their origins', () => {
    expect(isOrigin(settings.developmentServerOrigin, 'http:')).toBe(true);
    expect(isOrigin(settings.tileServiceUrl, 'https:')).toBe(true);
  });
});
