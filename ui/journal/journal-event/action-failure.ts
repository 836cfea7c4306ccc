/** A step of a journal action that can fail before the user sees any other outcome. */
export type JournalActionFailure = 'journal-read' | 'holder-read' | 'lock' | 'unlock';

/**
 * What the user is told when a press ends at that step. Without it the press would seem to
 * do nothing; each text names what failed, so that the user knows to press again.
 */
export const actionFailureMessages: Readonly<Record<JournalActionFailure, string>> = {
  'journal-read': 'Das Journal konnte nicht gelesen werden. Bitte erneut versuchen.',
  'holder-read': 'Der Inhaber des Schreibzugriffs konnte nicht gelesen werden.',
  lock: 'Der Schreibzugriff konnte nicht erlangt werden.',
  unlock: 'Der Schreibzugriff konnte nicht freigegeben werden.',
};
