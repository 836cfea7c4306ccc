import { TestBed } from '@angular/core/testing';
import { provideRouter, Router } from '@angular/router';

import { organizationIdOf } from './access.guard';

describe('organizationIdOf', () => {
  it.each([
    ['/12/alarm', 12],
    ['/12abc/alarm?x=1', 12],
    ['/0/dashboard', 0],
    ['/abc/alarm', null],
    ['/-3/alarm', null],
    ['/', null],
  ])('%s -> %s', (url, id) => {
    TestBed.configureTestingModule({ providers: [provideRouter([])] });
    expect(organizationIdOf(TestBed.inject(Router).parseUrl(url))).toBe(id);
  });
});
