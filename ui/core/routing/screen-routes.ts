import { Route, Routes } from '@angular/router';

import { accessGuard } from './access.guard';
import { overviewPath, RouteData } from './route-data';
import { ScreenEntry } from './screen-entry';

/** The routes below the organisation segment: the empty rest leads to the overview, then every screen. */
export function organizationRoutes(screens: readonly ScreenEntry[]): Routes {
  return [{ path: '', pathMatch: 'full', redirectTo: overviewPath }, ...screens.map(screenRoute)];
}

/**
 * A screen's route: its declaration as route data, and the access guard unless every
 * signed-in user may open it.
 */
export function screenRoute(screen: ScreenEntry): Route {
  const { path, name, icon, isAllowed, serviceAccesses, options, loadComponent, children, canDeactivate } = screen;
  const data: RouteData = { name, icon, isAllowed };
  if (serviceAccesses) data.serviceAccesses = serviceAccesses;
  if (options) data.options = options;
  const route: Route = { path, loadComponent, data };
  if (!isOpenToAll(screen)) route.canActivate = [accessGuard];
  if (children) route.children = children;
  if (canDeactivate) route.canDeactivate = canDeactivate;
  return route;
}

/**
 * An inner route of a screen. Route data is not inherited from parent to child, so it
 * repeats the screen's access (without name or icon) and has the access guard of its own.
 */
export function innerScreenRoute(screen: Pick<ScreenEntry, 'isAllowed' | 'serviceAccesses'>, route: Route): Route {
  const data: RouteData = { isAllowed: screen.isAllowed };
  if (screen.serviceAccesses) data.serviceAccesses = screen.serviceAccesses;
  return { ...route, canActivate: [accessGuard, ...(route.canActivate ?? [])], data: { ...route.data, ...data } };
}

function isOpenToAll(screen: Pick<ScreenEntry, 'isAllowed' | 'serviceAccesses'>): boolean {
  return screen.isAllowed && !screen.serviceAccesses;
}
