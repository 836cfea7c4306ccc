import { HttpBackend } from '@angular/common/http';
import { TestBed } from '@angular/core/testing';
import { DateAdapter, MAT_DATE_FORMATS } from '@angular/material/core';
import { MatPaginatorIntl } from '@angular/material/paginator';
import { QueryClient } from '@tanstack/angular-query-experimental';
import { NullValidationHandler } from 'angular-oauth2-oidc';
import { Moment } from 'moment';

import { ACCESS_TOKEN_SOURCE } from './api/access-token';
import { ApiBackend } from './api/api-backend';
import { appConfig } from './app.config';
import { AuthService } from './auth/auth.service';
import { OidcStorage } from './auth/oidc-storage';
import { SIGN_IN_CLIENT } from './auth/sign-in-client';
import { provideQueryCache } from './query-cache';
import { provideScreenFormats } from './screen-formats';

// The program's start, with what the signed-in routes add to it.
beforeEach(() =>
  TestBed.configureTestingModule({ providers: [...appConfig.providers, provideScreenFormats(), provideQueryCache()] }),
);

describe('paginator range label', () => {
  it.each([
    [0, 10, 0, 'Seite 1 von 1'],
    [0, 10, 10, 'Seite 1 von 1'],
    [0, 10, 11, 'Seite 1 von 2'],
    [1, 10, 25, 'Seite 2 von 3'],
    [2, 10, 25, 'Seite 3 von 3'],
  ])('page index %i, size %i, total %i reads %j', (page, size, total, label) => {
    expect(TestBed.inject(MatPaginatorIntl).getRangeLabel(page, size, total)).toBe(label);
  });
});

describe('date entry', () => {
  it.each([
    ['24.12.2025', [2025, 11, 24]],
    ['01.02.2024', [2024, 1, 1]],
    ['1.2.2024', null],
    ['2024-02-01', null],
    ['31.02.2024', null],
    ['24.12.2025 10:00', null],
  ])('%j parses as %j', (text, expected) => {
    const adapter = TestBed.inject<DateAdapter<Moment>>(DateAdapter);
    const date = adapter.parse(text, TestBed.inject(MAT_DATE_FORMATS).parse.dateInput);
    if (expected === null) {
      expect(date !== null && adapter.isValid(date)).toBe(false);
      return;
    }
    expect(date && adapter.isValid(date)).toBe(true);
    expect([date!.year(), date!.month(), date!.date(), date!.hours()]).toEqual([...expected, 0]);
    expect(date!.isUTC()).toBe(false);
  });
});

describe('query cache', () => {
  it('retries three times and refetches on every window focus', () => {
    const queries = TestBed.inject(QueryClient).getDefaultOptions().queries;
    expect(queries).toMatchObject({ retry: 3, refetchOnWindowFocus: 'always' });
    expect(queries?.staleTime).toBeUndefined();
  });
});

describe('sign-in wiring', () => {
  it('keeps tokens in OidcStorage, sends through ApiBackend and hands it the access token', async () => {
    const client = TestBed.inject(SIGN_IN_CLIENT);
    const read = vi.spyOn(TestBed.inject(OidcStorage), 'getItem');
    client.getAccessToken();
    expect(read).toHaveBeenCalledWith('access_token');
    expect(client.tokenValidationHandler).toBeInstanceOf(NullValidationHandler);

    expect(TestBed.inject(HttpBackend)).toBe(TestBed.inject(ApiBackend));
    vi.spyOn(TestBed.inject(AuthService), 'getAccessToken').mockResolvedValue('a-1');
    expect(await TestBed.inject(ACCESS_TOKEN_SOURCE).getAccessToken()).toBe('a-1');
  });
});
