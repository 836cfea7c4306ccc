import { DOCUMENT, EnvironmentProviders, inject, makeEnvironmentProviders, provideEnvironmentInitializer } from '@angular/core';
import { NavigationStart, Router, RouteReuseStrategy } from '@angular/router';
import { filter, take } from 'rxjs';

import { deepLinkPath } from './deep-link';
import { RenewingRouteReuseStrategy } from './routing/renewed-routes';
import { PLATFORM } from './shell/platform';
import { LazySnackBar } from './snack-bar/lazy-snack-bar';

/**
 * Every link of the program's scheme opens its path, query string included, inside the
 * running page, so that what a screen holds unsent can be kept (the screen asks before it is
 * left) and the sign-in answer reaches the callback page without a new start. The callback and
 * logout pages start afresh on every visit, so a link to the page already shown is taken too.
 * Only before the router has begun its first navigation is the document loaded at the path:
 * a navigation started then would be overtaken by the first one. The subscription is made as
 * the program's services are created, beside the opening of the settings store rather than
 * after it.
 */
export function provideDeepLinkFollowing(): EnvironmentProviders {
  return makeEnvironmentProviders([
    { provide: RouteReuseStrategy, useClass: RenewingRouteReuseStrategy },
    provideEnvironmentInitializer(() => {
      const document = inject(DOCUMENT);
      const router = inject(Router);
      const snackBar = inject(LazySnackBar);
      let routerStarted = false;
      router.events
        .pipe(
          filter((event) => event instanceof NavigationStart),
          take(1),
        )
        .subscribe(() => (routerStarted = true));
      inject(PLATFORM)
        .onDeepLink((link) => {
          const path = deepLinkPath(link);
          if (!routerStarted) {
            document.location.href = path;
            return;
          }
          router
            .navigateByUrl(path, { onSameUrlNavigation: 'reload' })
            .catch((error: unknown) => console.error('Failed to follow a link:', error));
        })
        .catch((error: unknown) => {
          console.error('Error setting up URL handler:', error);
          void snackBar.open('Fehler beim Einrichten der URL-Verarbeitung.', 'OK', { duration: 5000 });
        });
    }),
  ]);
}
