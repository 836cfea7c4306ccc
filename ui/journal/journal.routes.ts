import { ServiceAccess } from '../core/routing/route-data';
import { ScreenEntry } from '../core/routing/screen-entry';
import { innerScreenRoute } from '../core/routing/screen-routes';
import { unsentInputGuard } from '../core/unsent-input/unsent-input';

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
    loadComponent: () => import('./journal.component').then((m) => m.JournalComponent),
    children: [
      innerScreenRoute(journalAccess, {
        path: '',
        loadComponent: () => import('./journal-list/journal-list.component').then((m) => m.JournalListComponent),
      }),
      innerScreenRoute(journalAccess, {
        path: ':eventID',
        loadComponent: () => import('./journal-event/journal-event.component').then((m) => m.JournalEventComponent),
        // An entry being written is not lost to a link, the drawer or the organisation switcher.
        canDeactivate: [unsentInputGuard],
      }),
    ],
  },
];
