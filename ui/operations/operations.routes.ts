import { overviewPath } from '../core/routing/route-data';
import { ScreenEntry } from '../core/routing/screen-entry';
import { unsentInputGuard } from '../core/unsent-input/unsent-input';

/** The screens of alerting operations: the overview, quick actions and the alarming of units. */
export const operationsScreens: ScreenEntry[] = [
  {
    path: overviewPath,
    name: 'Übersicht',
    icon: 'home',
    isAllowed: true,
    loadComponent: () => import('./dashboard/dashboard.component').then((m) => m.DashboardComponent),
  },
  {
    path: 'quick-actions',
    name: 'Quick-Actions',
    icon: 'touch_app',
    isAllowed: false,
    serviceAccesses: [{ service: 'alarm', methods: ['post'] }],
    loadComponent: () => import('./quick-actions/quick-actions.component').then((m) => m.QuickActionsComponent),
  },
  {
    path: 'alarm',
    name: 'Einheiten alarmieren',
    icon: 'local_fire_department',
    isAllowed: false,
    serviceAccesses: [
      { service: 'unit', methods: ['get'] },
      { service: 'event', methods: ['get'] },
      { service: 'alarm', methods: ['post'] },
    ],
    loadComponent: () => import('./alarm/alarm-units.component').then((m) => m.AlarmUnitsComponent),
    // An alarm being composed is not lost to a link, the drawer or the organisation switcher.
    canDeactivate: [unsentInputGuard],
  },
];
