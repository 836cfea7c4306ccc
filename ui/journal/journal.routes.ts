import { ServiceAccess } from '../core/routing/route-data';
import { ScreenEntry } from '../core/routing/screen-entry';
import { innerScreenRoute } from '../core/routing/screen-routes';

const placeholder = () =>
  import('../core/routing/screen-placeholder.component').then((m) => m.ScreenPlaceholderComponent);

/** Keeping a journal needs every method on it, and the events it belongs to. */
const journalAccess = {
  isAllowed: false,
  serviceAccesses: [
    { service: 'journal', methods: ['get', 'post', 'put', 'patch', 'delete'] },
    { service: 'event', methods: ['get'] },
  ] satisfies ServiceAccess[],
};

/** The event journal: the list of events, and the journal of one event below it. */
export const journalScreens: ScreenEntry[] = [
  {
    path: 'journal',
    name: 'Einsatztagebuch',
    icon: 'assignment',
    ...journalAccess,
    loadComponent: placeholder,
    // The list and event screens are still to come; until then the journal's placeholder is
    // all that shows, but the inner routes' guards already apply.
    children: [
      innerScreenRoute(journalAccess, { path: '', children: [] }),
      innerScreenRoute(journalAccess, { path: ':eventID', children: [] }),
    ],
  },
];
