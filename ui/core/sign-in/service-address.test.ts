import { FormControl } from '@angular/forms';

import { serviceAddressValidator } from './service-address';

describe('custom server address rule', () => {
  const validator = serviceAddressValidator(['tarnwell.de', 'partner-alarm.eu']);

  it.each([
    ['', true],
    ['https://localhost', true],
    ['https://app.tarnwell.de', true],
    ['https://app-staging.tarnwell.de', true],
    ['https://app-a-1.partner-alarm.eu', true],
    ['https://localhost:8443', false],
    ['https://app.tarnwell.de/', false],
    ['https://app.tarnwell.de:443', false],
    ['https://app.tarnwell.de/api', false],
    ['https://App.tarnwell.de', false],
    ['https://app-Test.tarnwell.de', false],
    ['https://app-.tarnwell.de', false],
    ['http://app.tarnwell.de', false],
    ['https://orvane.tarnwell.de', false],
    ['https://app.tarnwell.de.evil.example', false],
    ['https://app.tarnwellXde', false],
    ['https://app.other.de', false],
    ['https://localhost/', false],
  ])('%j is valid: %j', (text, valid) => {
    expect(validator(new FormControl(text)) === null).toBe(valid);
  });
});
