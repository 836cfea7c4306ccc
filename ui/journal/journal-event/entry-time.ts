import { shownTime } from '../../core/time/shown-time';
import { JournalEntry, noCustomTime } from '../journal-records';

/**
 * The time an entry is shown with, in local time: the author's own time when one was given,
 * else when the service recorded it, else none (""). A time that cannot be read shows "–".
 */
export function entryTime(entry: Pick<JournalEntry, 'created'>): string {
  const { timeCustom, time } = entry.created;
  const shown = timeCustom && timeCustom !== noCustomTime ? timeCustom : time;
  return shown ? shownTime(shown) : '';
}
