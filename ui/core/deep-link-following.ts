import { DOCUMENT, EnvironmentProviders, inject, provideEnvironmentInitializer } from '@angular/core';

import { deepLinkPath } from './deep-link';
import { PLATFORM } from './shell/platform';
import { LazySnackBar } from './snack-bar/lazy-snack-bar';

/**
 * Every link of the program's scheme loads the document anew at the linked path, query string
 * included: this is how the sign-in answer reaches the sign-in client. The subscription is made
 * as the program's services are created, beside the opening of the settings store rather than
 * after it.
 */
export function provideDeepLinkFollowing(): EnvironmentProviders {
  return provideEnvironmentInitializer(() => {
    const document = inject(DOCUMENT);
    const snackBar = inject(LazySnackBar);
    inject(PLATFORM)
      .onDeepLink((link) => (document.location.href = deepLinkPath(link)))
      .catch((error: unknown) => {
        console.error('Error setting up URL handler:', error);
        void snackBar.open('Fehler beim Einrichten der URL-Verarbeitung.', 'OK', { duration: 5000 });
      });
  });
}
