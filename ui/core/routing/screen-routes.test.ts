import { Route } from '@angular/router';

import { accessGuard } from './access.guard';
import { ServiceAccess } from './route-data';
import { ScreenEntry } from './screen-entry';
import { innerScreenRoute, organizationRoutes } from './screen-routes';

const screen = () => Promise.resolve(class {});
const alarmAccess: ServiceAccess[] = [{ service: 'alarm', methods: ['post'] }];

/** What the router sees of a route: path, guards, data and inner paths. */
function shape({ path, canActivate, canDeactivate, data, children, redirectTo }: Route) {
  return { path, canActivate, canDeactivate, data, children: children?.map((child) => child.path), redirectTo };
}

const keepsUnsentInput = () => false;

describe('organizationRoutes', () => {
  it.each<[string, ScreenEntry, Partial<ReturnType<typeof shape>>]>([
    [
      'a screen open to every signed-in user has no guard',
      { path: 'overview', name: 'Übersicht', icon: 'home', isAllowed: true, loadComponent: screen },
      { path: 'overview', canActivate: undefined, data: { name: 'Übersicht', icon: 'home', isAllowed: true }, children: undefined, redirectTo: undefined },
    ],
    [
      'a screen that may keep the user has its guards on the way out',
      { path: 'form', name: 'Formular', icon: 'edit', isAllowed: true, canDeactivate: [keepsUnsentInput], loadComponent: screen },
      {
        path: 'form',
        canActivate: undefined,
        canDeactivate: [keepsUnsentInput],
        data: { name: 'Formular', icon: 'edit', isAllowed: true },
        children: undefined,
        redirectTo: undefined,
      },
    ],
    [
      'a screen with accesses has the access guard and declares them',
      { path: 'alarm', name: 'Alarm', icon: 'bell', isAllowed: false, serviceAccesses: alarmAccess, loadComponent: screen },
      {
        path: 'alarm',
        canActivate: [accessGuard],
        data: { name: 'Alarm', icon: 'bell', isAllowed: false, serviceAccesses: alarmAccess },
        children: undefined,
        redirectTo: undefined,
      },
    ],
    [
      'a screen closed without accesses still has the guard, which refuses it',
      { path: 'closed', name: 'Zu', icon: 'lock', isAllowed: false, options: { exact: true }, loadComponent: screen },
      {
        path: 'closed',
        canActivate: [accessGuard],
        data: { name: 'Zu', icon: 'lock', isAllowed: false, options: { exact: true } },
        children: undefined,
        redirectTo: undefined,
      },
    ],
    [
      'inner routes stay below their screen',
      {
        path: 'book',
        name: 'Buch',
        icon: 'book',
        isAllowed: false,
        serviceAccesses: alarmAccess,
        loadComponent: screen,
        children: [{ path: '', children: [] }, { path: ':id', children: [] }],
      },
      {
        path: 'book',
        canActivate: [accessGuard],
        data: { name: 'Buch', icon: 'book', isAllowed: false, serviceAccesses: alarmAccess },
        children: ['', ':id'],
        redirectTo: undefined,
      },
    ],
  ])('%s', (_case, entry, route) => {
    const [redirect, screenRoute] = organizationRoutes([entry]);
    expect(shape(redirect)).toEqual(shape({ path: '', redirectTo: 'dashboard' }));
    expect(redirect.pathMatch).toBe('full');
    expect(shape(screenRoute)).toEqual(route);
    expect(screenRoute.loadComponent).toBe(screen);
  });
});

describe('innerScreenRoute', () => {
  it('repeats the access of its screen without name or icon, since route data is not inherited', () => {
    const inner = innerScreenRoute({ isAllowed: false, serviceAccesses: alarmAccess }, { path: ':id', children: [] });
    expect(shape(inner)).toEqual({
      path: ':id',
      canActivate: [accessGuard],
      data: { isAllowed: false, serviceAccesses: alarmAccess },
      children: [],
      redirectTo: undefined,
    });
  });
});
