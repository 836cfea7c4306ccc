/**
 * Times of a new journal entry. The form works with plain local dates; the service wants one
 * instant in UTC.
 */

/** Now, to the nearest whole minute (half a minute rounds up). */
export function nowToTheMinute(now = Date.now()): Date {
  return new Date(Math.round(now / 60_000) * 60_000);
}

/**
 * The calendar day of `date` and the time of day of `time`, both read in local time, as one
 * instant in UTC: YYYY-MM-DDTHH:mm:ss.sssZ. The time of day of `date` and the day of `time`
 * play no part.
 */
export function customTimeOf(date: Date, time: Date): string {
  const local = new Date(
    date.getFullYear(),
    date.getMonth(),
    date.getDate(),
    time.getHours(),
    time.getMinutes(),
    time.getSeconds(),
  );
  return local.toISOString();
}
