import { ScreenEntry } from './core/routing/screen-entry';
import { directoryScreens } from './directory/directory.routes';
import { journalScreens } from './journal/journal.routes';
import { operationsScreens } from './operations/operations.routes';

/**
 * The screens of an organisation, in the order of the navigation and the overview: each
 * feature declares its own, and this is the one place that names them all.
 */
export const organizationScreens: readonly ScreenEntry[] = [...operationsScreens, ...directoryScreens, ...journalScreens];
