import { customTimeOf, nowToTheMinute } from './entry-time';

describe('the time of a new entry', () => {
  afterEach(() => vi.unstubAllEnvs());

  // Date and time as the form holds them: local values, built in the zone of the row.
  it.each([
    { zone: 'Europe/Berlin', date: [2026, 2, 1], time: [0, 30, 0], sent: '2026-02-28T23:30:00.000Z' },
    { zone: 'Europe/Berlin', date: [2024, 2, 1], time: [0, 30, 0], sent: '2024-02-29T23:30:00.000Z' },
    { zone: 'Europe/Berlin', date: [2026, 6, 15], time: [14, 5, 9], sent: '2026-07-15T12:05:09.000Z' },
    { zone: 'UTC', date: [2026, 11, 31], time: [23, 59, 59], sent: '2026-12-31T23:59:59.000Z' },
    { zone: 'America/New_York', date: [2026, 11, 31], time: [22, 0, 0], sent: '2027-01-01T03:00:00.000Z' },
    { zone: 'Asia/Kolkata', date: [2026, 0, 1], time: [3, 15, 0], sent: '2025-12-31T21:45:00.000Z' },
  ])('$zone: $date at $time is sent as $sent', ({ zone, date, time, sent }) => {
    vi.stubEnv('TZ', zone);
    const [year, month, day] = date as [number, number, number];
    const [hours, minutes, seconds] = time as [number, number, number];
    // The date field keeps the time it was picked at, the time field the day it was picked on: neither counts.
    const dateField = new Date(year, month, day, 17, 45, 12);
    const timeField = new Date(1999, 4, 20, hours, minutes, seconds, 250);
    expect(customTimeOf(dateField, timeField)).toBe(sent);
  });

  it.each([
    ['2026-03-01T08:14:29.999Z', '2026-03-01T08:14:00.000Z'],
    ['2026-03-01T08:14:30.000Z', '2026-03-01T08:15:00.000Z'],
    ['2026-03-01T23:59:45.000Z', '2026-03-02T00:00:00.000Z'],
  ])('starts the form at %s with %s', (now, expected) => {
    expect(nowToTheMinute(Date.parse(now)).toISOString()).toBe(expected);
  });
});
