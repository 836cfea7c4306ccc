import { deepLinkPath } from './deep-link';

describe('deepLinkPath', () => {
  it.each([
    ['sign-in callback keeps its query', 'tarnwell-orvane://callback?code=a1&state=b2', '/callback?code=a1&state=b2'],
    ['logout', 'tarnwell-orvane://logout', '/logout'],
    ['organisation screen', 'tarnwell-orvane://12/alarm', '/12/alarm'],
    ['only the text after the last "://"', 'tarnwell-orvane://callback?next=https://x.example/12/journal', '/x.example/12/journal'],
  ])('%s', (_, link, path) => {
    expect(deepLinkPath(link)).toBe(path);
  });

  it.each([
    'tarnwell-orvane:///evil.example/steal',
    'tarnwell-orvane://\\evil.example/steal',
    'tarnwell-orvane://\t/evil.example/steal',
    'tarnwell-orvane://callback?x=https:////evil.example/steal',
  ])('never leaves the page origin: %j', (link) => {
    const page = 'https://orvane.example.org';
    const target = new URL(deepLinkPath(link), page);
    expect(target.origin).toBe(page);
    expect(target.pathname).toBe('/evil.example/steal');
  });
});
