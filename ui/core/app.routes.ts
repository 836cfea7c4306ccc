import { Routes } from '@angular/router';

import { renewedOnEveryVisit } from './routing/renewed-routes';

/**
 * The user interface's addresses. The three fixed words come before the organisation
 * segment, so none of them is ever taken for an organisation id. The sign-in page and the
 * signed-in part (the frame and the screens of an organisation, the features' own
 * declarations provided by the program's entry) each load with their first page, together
 * with what they provide; each screen's component stays a chunk of its own, loaded on first use.
 * The two pages that take an answer from the address start afresh on every visit.
 */
export const routes: Routes = [
  {
    path: 'callback',
    data: renewedOnEveryVisit,
    loadComponent: () => import('./sign-in/callback.component').then((m) => m.CallbackComponent),
  },
  {
    path: 'logout',
    data: renewedOnEveryVisit,
    loadComponent: () => import('./sign-in/logout.component').then((m) => m.LogoutComponent),
  },
  {
    path: 'login',
    loadChildren: () => import('./sign-in/login.routes').then((m) => m.loginRoutes),
  },
  {
    path: '',
    loadChildren: () => import('./frame/signed-in.routes').then((m) => m.signedInRoutes),
  },
];
