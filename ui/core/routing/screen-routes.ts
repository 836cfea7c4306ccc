import { Route } from '@angular/router';

import { accessGuard } from './access.guard';
import { RouteData, ServiceAccess } from './route-data';

/** A screen's route with the declaration the navigation and the guards read. */
export type ScreenRoute = Route & { path: string; data: RouteData };

const placeholder = () => import('./screen-placeholder.component').then((m) => m.ScreenPlaceholderComponent);

const journalAccesses: ServiceAccess[] = [
  { service: 'journal', methods: ['get', 'post', 'put', 'patch', 'delete'] },
  { service: 'event', methods: ['get'] },
];

/** Route data is not inherited, so the journal's inner routes repeat the journal's access. */
const journalInnerData: RouteData = { isAllowed: false, serviceAccesses: journalAccesses };

/** The screens of an organisation, in the order of the navigation and the overview. */
export const organizationScreens: ScreenRoute[] = [
  {
    path: 'dashboard',
    loadComponent: () => import('../../operations/dashboard/dashboard.component').then((m) => m.DashboardComponent),
    data: { name: 'Übersicht', icon: 'home', isAllowed: true },
  },
  {
    path: 'quick-actions',
    loadComponent: placeholder,
    canActivate: [accessGuard],
    data: {
      name: 'Quick-Actions',
      icon: 'touch_app',
      isAllowed: false,
      serviceAccesses: [{ service: 'alarm', methods: ['post'] }],
    },
  },
  {
    path: 'alarm',
    loadComponent: placeholder,
    canActivate: [accessGuard],
    data: {
      name: 'Einheiten alarmieren',
      icon: 'local_fire_department',
      isAllowed: false,
      serviceAccesses: [
        { service: 'unit', methods: ['get'] },
        { service: 'event', methods: ['get'] },
        { service: 'alarm', methods: ['post'] },
      ],
    },
  },
  {
    path: 'units',
    loadComponent: placeholder,
    canActivate: [accessGuard],
    data: {
      name: 'Einheiten',
      icon: 'group',
      isAllowed: false,
      serviceAccesses: [{ service: 'unit', methods: ['post'], alternativeMethods: ['put'] }],
    },
  },
  {
    path: 'users',
    loadComponent: placeholder,
    canActivate: [accessGuard],
    data: {
      name: 'Teilnehmer',
      icon: 'person',
      isAllowed: false,
      serviceAccesses: [{ service: 'user', methods: ['post'], alternativeMethods: ['put'] }],
    },
  },
  {
    path: 'journal',
    loadComponent: placeholder,
    canActivate: [accessGuard],
    data: { name: 'Einsatztagebuch', icon: 'assignment', isAllowed: false, serviceAccesses: journalAccesses },
    // The journal's list and event screens come with the journal feature; until then the
    // journal's own placeholder is all that shows, but the inner guards already apply.
    children: [
      { path: '', canActivate: [accessGuard], data: journalInnerData, children: [] },
      { path: ':eventID', canActivate: [accessGuard], data: journalInnerData, children: [] },
    ],
  },
];
