import { inject } from '@angular/core';
import { Routes } from '@angular/router';

import { signedInGuard } from './auth/signed-in.guard';
import { ORGANIZATION_SCREENS } from './routing/screen-entry';
import { organizationRoutes } from './routing/screen-routes';

/**
 * The user interface's addresses. The three fixed words come before the organisation
 * segment, so none of them is ever taken for an organisation id. The screens below the
 * organisation are the features' own declarations, provided by the program's entry; each
 * screen's component stays a chunk of its own, loaded on first use.
 */
export const routes: Routes = [
  {
    path: 'callback',
    loadComponent: () => import('./sign-in/callback.component').then((m) => m.CallbackComponent),
  },
  {
    path: 'logout',
    loadComponent: () => import('./sign-in/logout.component').then((m) => m.LogoutComponent),
  },
  {
    path: 'login',
    canActivate: [signedInGuard],
    loadComponent: () => import('./sign-in/login.component').then((m) => m.LoginComponent),
  },
  {
    path: '',
    children: [
      { path: '', pathMatch: 'full', redirectTo: '0' },
      {
        path: ':orgID',
        loadComponent: () => import('./frame/authenticated.component').then((m) => m.AuthenticatedComponent),
        canActivate: [signedInGuard],
        canActivateChild: [signedInGuard],
        loadChildren: () => organizationRoutes(inject(ORGANIZATION_SCREENS)),
      },
    ],
  },
];
