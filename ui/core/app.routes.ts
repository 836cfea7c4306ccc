import { Routes } from '@angular/router';

import { signedInGuard } from './auth/signed-in.guard';
import { organizationScreens } from './routing/screen-routes';

/**
 * The user interface's addresses. The three fixed words come before the organisation
 * segment, so none of them is ever taken for an organisation id.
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
        children: [{ path: '', pathMatch: 'full', redirectTo: 'dashboard' }, ...organizationScreens],
      },
    ],
  },
];
