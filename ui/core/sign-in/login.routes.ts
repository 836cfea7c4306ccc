import { Routes } from '@angular/router';

import { signedInGuard } from '../auth/signed-in.guard';
import { provideControlDefaults } from '../control-defaults';

/** The sign-in page, loaded with the defaults of the controls it shows. */
export const loginRoutes: Routes = [
  {
    path: '',
    canActivate: [signedInGuard],
    providers: [provideControlDefaults()],
    loadComponent: () => import('./login.component').then((m) => m.LoginComponent),
  },
];
