import { Routes } from '@angular/router';

/** Until the sign-in pages exist, every address shows the start page. */
export const routes: Routes = [
  {
    path: '**',
    loadComponent: () => import('./start/start.component').then((m) => m.StartComponent),
  },
];
