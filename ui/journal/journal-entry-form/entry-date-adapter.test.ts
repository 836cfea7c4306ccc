import { TestBed } from '@angular/core/testing';
import { DateAdapter } from '@angular/material/core';

import { provideEntryDateAdapter } from './entry-date-adapter';

let adapter: DateAdapter<Date>;

beforeEach(() => {
  TestBed.configureTestingModule({ providers: [provideEntryDateAdapter()] });
  adapter = TestBed.inject<DateAdapter<Date>>(DateAdapter);
});

/** hh:mm:ss of a parsed time, or what went wrong. */
function typedTime(text: string): string {
  const time = adapter.parseTime(text, null);
  if (time === null) return 'empty';
  if (!adapter.isValid(time)) return 'invalid';
  return [time.getHours(), time.getMinutes(), time.getSeconds()].map((n) => String(n).padStart(2, '0')).join(':');
}

function typedDate(text: string): string {
  const date = adapter.parse(text, null);
  if (date === null) return 'empty';
  if (!adapter.isValid(date)) return 'invalid';
  return `${date.getFullYear()}-${date.getMonth() + 1}-${date.getDate()} ${date.getHours()}:${date.getMinutes()}`;
}

describe('dates and times in the entry form', () => {
  it('shows dates and times the German way', () => {
    expect(adapter.format(new Date(2025, 11, 14, 9, 5), { year: 'numeric', month: 'numeric', day: 'numeric' })).toBe('14.12.2025');
    expect(adapter.format(new Date(2025, 11, 14, 9, 5), { hour: 'numeric', minute: 'numeric' })).toBe('09:05');
  });

  it.each([
    ['9:05', '09:05:00'],
    ['09.05', '09:05:00'],
    ['23:59:30', '23:59:30'],
    ['7.30.15', '07:30:15'],
    ['9:05 PM', '21:05:00'],
    ['12:00 am', '00:00:00'],
    ['', 'empty'],
    ['25:00', 'invalid'],
    ['9 Uhr', 'invalid'],
    ['9,05', 'invalid'],
  ])('reads the typed time "%s" as %s', (text, expected) => {
    expect(typedTime(text)).toBe(expected);
  });

  it.each([
    ['14.12.2025', '2025-12-14 0:0'],
    ['1.3.2026', '2026-3-1 0:0'],
    [' 29.02.2024 ', '2024-2-29 0:0'],
    ['29.02.2025', 'invalid'],
    ['2025-12-14', 'invalid'],
    ['14.12.25', 'invalid'],
    ['', 'empty'],
  ])('reads the typed date "%s" as %s', (text, expected) => {
    expect(typedDate(text)).toBe(expected);
  });
});
