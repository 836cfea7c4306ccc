import { ScreenEntry } from '../core/routing/screen-entry';

/** The screens of the organisation directory: the units map and the participants. */
export const directoryScreens: ScreenEntry[] = [
  {
    path: 'units',
    name: 'Einheiten',
    icon: 'group',
    isAllowed: false,
    serviceAccesses: [{ service: 'unit', methods: ['post'], alternativeMethods: ['put'] }],
    loadComponent: () => import('./units/units.component').then((m) => m.UnitsComponent),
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
