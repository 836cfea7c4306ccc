import { FormControl } from '@angular/forms';

import { isLocalServiceAddress, judgeStoredServiceAddress, serviceAddressValidator } from './service-address';

const production = ['tarnwell.de', 'partner-alarm.eu'];
const sandbox = ['localhost'];

describe('custom server address rule', () => {
  it.each([
    ['', production, true],
    ['https://app.tarnwell.de', production, true],
    ['https://app-staging.tarnwell.de', production, true],
    ['https://app-a-1.partner-alarm.eu', production, true],
    // A service on this computer only where the flavour admits one.
    ['https://localhost', production, false],
    ['https://localhost', sandbox, true],
    ['https://localhost:8443', sandbox, false],
    ['https://localhost/', sandbox, false],
    ['https://localhost.attacker.example', sandbox, false],
    ['https://app.tarnwell.de/', production, false],
    ['https://app.tarnwell.de:443', production, false],
    ['https://app.tarnwell.de/api', production, false],
    ['https://App.tarnwell.de', production, false],
    ['https://app-Test.tarnwell.de', production, false],
    ['https://app-.tarnwell.de', production, false],
    ['http://app.tarnwell.de', production, false],
    ['https://orvane.tarnwell.de', production, false],
    ['https://app.tarnwell.de.evil.example', production, false],
    ['https://app.tarnwellXde', production, false],
    ['https://app.other.de', production, false],
    ['https://app.tarnwell.de', [], false],
  ])('%j with the domains %j is valid: %j', (text, domains, valid) => {
    expect(serviceAddressValidator(domains)(new FormControl(text)) === null).toBe(valid);
  });
});

describe('a service on this computer', () => {
  it.each([
    ['https://localhost:8443', sandbox, true],
    ['https://localhost', sandbox, true],
    ['http://localhost:4200', sandbox, true],
    ['https://localhost.attacker.example', sandbox, false],
    ['https://app.localhost-tarnwell.de', sandbox, false],
    ['https://attacker.example/localhost', sandbox, false],
    ['not an address', sandbox, false],
    ['https://localhost', production, false],
  ])('%j with the domains %j is local: %j', (address, domains, local) => {
    expect(isLocalServiceAddress(address, domains)).toBe(local);
  });
});

describe('the service address read from the settings file', () => {
  const fallback = 'https://app.tarnwell.de';

  it.each([
    ['none', undefined, { kind: 'default' }],
    ['null', null, { kind: 'default' }],
    ['an empty text', '', { kind: 'default' }],
    ['the default', fallback, { kind: 'default' }],
    ['a permitted address', 'https://app-test.partner-alarm.eu', { kind: 'custom', address: 'https://app-test.partner-alarm.eu' }],
    ['a look-alike host', 'https://app.tarnwell.de.attacker.example', { kind: 'refused' }],
    ['a local address in production', 'https://localhost', { kind: 'refused' }],
    ['an address with a path', 'https://app.tarnwell.de/phish', { kind: 'refused' }],
    ['a number', 443, { kind: 'refused' }],
    ['a record', { href: fallback }, { kind: 'refused' }],
  ])('%s stands for %j', (_, stored, expected) => {
    expect(judgeStoredServiceAddress(stored, fallback, production)).toEqual(expected);
  });
});
