import { JournalEntry } from '../journal-records';
import { getUserDisplayName } from './author-name';
import { entryTime } from './entry-time';

/**
 * The small line under a participant's entry: who wrote it and when. An author's name is
 * always followed by ", ", also when the entry has no time, so that a missing time shows as
 * missing rather than the name running into nothing. An entry without an author record is
 * "Unbekannt", with ", " and its time when it has one.
 */
export function authorLine(entry: Pick<JournalEntry, 'created'>): string {
  const time = entryTime(entry);
  if (entry.created.user) return `${getUserDisplayName(entry.created.user)}, ${time}`;
  return time ? `Unbekannt, ${time}` : 'Unbekannt';
}
