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
 * The document is loaded at the path only where the page cannot follow it: before the router
 * has begun its first navigation (a navigation started then would be overtaken by the first
 * one), and when the history refuses another entry. The subscription is made as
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
          router.navigateByUrl(path, { onSameUrlNavigation: 'reload' }).catch((error: unknown) => {
            // WebKit takes only so many history entries in a short time (100 in 10 s); past that
            // the link still opens, as a load. A screen that asked has been answered by then.
            if (error instanceof DOMException && error.name === 'SecurityError') {
              document.location.href = path;
              return;
            }
            console.error('Failed to follow a link:', error);
          });
        })
        .catch((error: unknown) => {
          console.error('Error setting up URL handler:', error);
          void snackBar.open('Fehler beim Einrichten der URL-Verarbeitung.', 'OK', { duration: 5000 });
        });
    }),
  ]);
}
