import { JournalAuthor } from '../journal-records';

/** What an author without any name or address is called. */
const deletedParticipant = 'Gelöschter Teilnehmer';

/**
 * The name an entry's author goes by in the journal: "name surname" (a missing half leaves
 * its blank), the e-mail address when both are empty, and "Gelöschter Teilnehmer" when there
 * is no record or nothing in it.
 */
export function getUserDisplayName(user: JournalAuthor | null | undefined): string {
  if (!user || (!user.name && !user.surname && !user.email)) return deletedParticipant;
  if (!user.name && !user.surname) return user.email;
  return `${user.name} ${user.surname}`;
}
