import { InjectionToken, Provider } from '@angular/core';
import { Route, Routes } from '@angular/router';

import { NavigationMatchOptions, ServiceAccess } from './route-data';

/**
 * A screen of an organisation as the feature that owns it declares it: where it lives below
 * the organisation segment, how the navigation and the overview show it, which accesses the
 * user's roles must grant, and the screen itself, loaded on first use.
 */
export interface ScreenEntry {
  /** The path below the organisation segment, as in /12/alarm. */
  path: string;
  /** Name in the navigation and on the overview. */
  name: string;
  /** Icon ligature. */
  icon: string;
  /** True: every signed-in user may open the screen without an access check. */
  isAllowed: boolean;
  serviceAccesses?: ServiceAccess[];
  options?: NavigationMatchOptions;
  /** Guards that may keep the user on the screen, such as one that asks before unsent input is lost. */
  canDeactivate?: Route['canDeactivate'];
  /** The screen's component, as its own chunk. */
  loadComponent: NonNullable<Route['loadComponent']>;
  /**
   * Inner routes of the screen. Route data is not inherited, so each inner route declares
   * its own access (see `innerScreenRoute`).
   */
  children?: Routes;
}

/**
 * The screens of an organisation, in the order of the navigation and the overview. The
 * program's entry provides it from the features, so that core never names a feature.
 */
export const ORGANIZATION_SCREENS = new InjectionToken<readonly ScreenEntry[]>('organization screens');

export function provideOrganizationScreens(screens: readonly ScreenEntry[]): Provider {
  return { provide: ORGANIZATION_SCREENS, useValue: screens };
}
