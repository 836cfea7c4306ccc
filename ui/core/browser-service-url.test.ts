import { browserServiceUrl } from './browser-service-url';

describe('browserServiceUrl', () => {
  it.each([
    ['https://orvane.tarnwell.de', 'https://app.tarnwell.de'],
    ['https://orvane-test.example.org', 'https://app-test.example.org'],
    ['https://orvane-test.example.org:8443', 'https://app-test.example.org:8443'],
    ['https://orvane.orvane.example', 'https://app.orvane.example'],
  ])('%s talks to %s', (origin, serviceUrl) => {
    expect(browserServiceUrl(origin)).toBe(serviceUrl);
  });
});
