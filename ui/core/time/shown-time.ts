import { formatDate } from '@angular/common';

/** What a time that is missing or cannot be read shows. */
export const unreadableTime = '–';

/**
 * A time of the service (ISO 8601) as the screens show it, in local time: "dd.MM.yyyy
 * HH:mm:ss". A text that is no readable time shows `unreadableTime`, so that one odd record
 * never breaks the list it is in.
 */
export function shownTime(text: string | null | undefined): string {
  // Angular's formatter rolls an ISO text with a month 13 over into the next year; the
  // platform's parser refuses it.
  if (!text || Number.isNaN(Date.parse(text))) return unreadableTime;
  try {
    // The locale only matters for names of months and days, which this pattern has none of.
    return formatDate(text, 'dd.MM.yyy HH:mm:ss', 'en-US');
  } catch {
    return unreadableTime;
  }
}
