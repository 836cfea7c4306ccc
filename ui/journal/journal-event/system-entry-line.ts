import { JournalEntry } from '../journal-records';
import { getUserDisplayName } from './author-name';

/** The first line of a system entry: an icon (some coloured) and a text. */
export interface SystemEntryLine {
  icon?: string;
  tone?: 'warning' | 'danger';
  text: string;
}

/**
 * What a system entry says about itself, by its code; an unknown code says nothing, and the
 * entry shows only its time.
 */
export function systemEntryLine(entry: Pick<JournalEntry, 'text' | 'created'>): SystemEntryLine | undefined {
  const name = getUserDisplayName(entry.created.user);
  switch (entry.text) {
    case 'LOCK_GAINED':
      return { icon: 'lock', text: ` Schreibzugriff durch ${name} erlangt ` };
    case 'LOCK_RELEASED':
      return { icon: 'lock_open', text: ` Schreibzugriff durch ${name} freigegeben ` };
    case 'CLOSED':
      return { icon: 'block', tone: 'warning', text: ' Geschlossen ' };
    case 'EVENT_ABORT':
      return entry.created.userId === 0
        ? { text: 'Ereignis wurde mithilfe der API abgebrochen' }
        : { icon: 'block', tone: 'danger', text: ` Ereignis durch ${name} abgebrochen ` };
    case 'SEVERITY_SET':
      return { icon: 'emergency_home', text: ' Ereignis Schweregrad gesetzt ' };
    case 'SEVERITY_CHANGED':
      return { icon: 'emergency_home', text: ' Ereignis Schweregrad aktualisiert ' };
    case 'NAME_CHANGED':
      return { icon: 'emergency_home', text: ' Ereignisname aktualisiert ' };
    default:
      return undefined;
  }
}
