import { formatDate } from '@angular/common';

import { JournalEntry, noCustomTime } from '../journal-records';

/**
 * The time an entry is shown with, in local time: the author's own time when one was given,
 * else when the service recorded it, else none.
 */
export function entryTime(entry: Pick<JournalEntry, 'created'>): string {
  const { timeCustom, time } = entry.created;
  const shown = timeCustom && timeCustom !== noCustomTime ? timeCustom : time;
  // The locale only matters for names of months and days, which this pattern has none of.
  return shown ? formatDate(shown, 'dd.MM.yyy HH:mm:ss', 'en-US') : '';
}
