import { Injectable, Provider } from '@angular/core';
import { DateAdapter, MAT_DATE_FORMATS, MAT_DATE_LOCALE, MAT_NATIVE_DATE_FORMATS, NativeDateAdapter } from '@angular/material/core';

/** Typed German dates: day.month.year, the year with four digits. */
const germanDate = /^\s*(\d{1,2})\.(\d{1,2})\.(\d{4})\s*$/;

/**
 * The entry form's dates are plain local dates shown the German way (14.12.2025, 09:05).
 * Typed times are the native adapter's: hours and minutes with ":" or ".", optional seconds,
 * optional AM/PM. Typed dates are day.month.year; anything else is not a date.
 */
@Injectable()
export class EntryDateAdapter extends NativeDateAdapter {
  override parse(value: unknown, parseFormat?: unknown): Date | null {
    if (typeof value !== 'string') return super.parse(value, parseFormat);
    if (value.trim() === '') return null;
    const match = germanDate.exec(value);
    if (!match) return this.invalid();
    const [day, month, year] = [Number(match[1]), Number(match[2]) - 1, Number(match[3])];
    const date = new Date(year, month, day);
    // 31.02. would roll over into March: such a day does not exist.
    const exists = date.getFullYear() === year && date.getMonth() === month && date.getDate() === day;
    return exists ? date : this.invalid();
  }
}

/** The providers that give the entry form its own date handling, apart from the program's. */
export function provideEntryDateAdapter(): Provider[] {
  return [
    { provide: DateAdapter, useClass: EntryDateAdapter },
    { provide: MAT_DATE_FORMATS, useValue: MAT_NATIVE_DATE_FORMATS },
    { provide: MAT_DATE_LOCALE, useValue: 'de-DE' },
  ];
}
