import { ScreenEntry } from '../core/routing/screen-entry';

const placeholder = () =>
  import('../core/routing/screen-placeholder.component').then((m) => m.ScreenPlaceholderComponent);

/** The screens of the organisation directory: the units map and the participants. */
export const directoryScreens: ScreenEntry[] = [
  {
    path: 'units',
    name: 'Einheiten',
    icon: 'group',
    isAllowed: false,
    serviceAccesses: [{ service: 'unit', methods: ['post'], alternativeMethods: ['put'] }],
    loadComponent: placeholder,
  },
  {
    path: 'users',
    name: 'Teilnehmer',
    icon: 'person',
    isAllowed: false,
    serviceAccesses: [{ service: 'user', methods: ['post'], alternativeMethods: ['put'] }],
    loadComponent: () => import('./users/users.component').then((m) => m.UsersComponent),
  },
];
