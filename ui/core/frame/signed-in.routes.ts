import { inject } from '@angular/core';
import { Routes } from '@angular/router';

import { signedInGuard } from '../auth/signed-in.guard';
import { provideControlDefaults } from '../control-defaults';
import { provideQueryCache } from '../query-cache';
import { ORGANIZATION_SCREENS } from '../routing/screen-entry';
import { organizationRoutes } from '../routing/screen-routes';
import { NavigationService } from '../routing/navigation.service';
import { provideScreenFormats } from '../screen-formats';
import { RbacService } from '../user/rbac.service';

/**
 * The signed-in part of the program: the frame of an organisation and its screens, with
 * what they share (the query cache and the services built on it, the controls' defaults and
 * the formats). Loaded with the first signed-in page; the route's injector lives as long as
 * the program, so each of these services exists once.
 */
export const signedInRoutes: Routes = [
  {
    path: '',
    providers: [provideControlDefaults(), provideScreenFormats(), provideQueryCache(), RbacService, NavigationService],
    children: [
      { path: '', pathMatch: 'full', redirectTo: '0' },
      {
        path: ':orgID',
        loadComponent: () => import('./authenticated.component').then((m) => m.AuthenticatedComponent),
        canActivate: [signedInGuard],
        canActivateChild: [signedInGuard],
        loadChildren: () => organizationRoutes(inject(ORGANIZATION_SCREENS)),
      },
    ],
  },
];
