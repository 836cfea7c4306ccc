import {
  ApplicationConfig,
  inject,
  Injector,
  provideAppInitializer,
  provideBrowserGlobalErrorListeners,
  provideZonelessChangeDetection,
} from '@angular/core';
import { provideRouter, withComponentInputBinding } from '@angular/router';

import { ACCESS_TOKEN_SOURCE } from './api/access-token';
import { provideApiTransport } from './api/provide-api-transport';
import { routes } from './app.routes';
import { provideDeepLinkFollowing } from './deep-link-following';
import { lazyAccessTokenSource, prefetchAuthService } from './auth/load-auth-service';
import { OidcStorage } from './auth/oidc-storage';
import { providePlatform } from './shell/provide-platform';

/**
 * What the whole program needs from its first moment. The rest comes with the routes that
 * use it: the controls' defaults and the formats with the pages, the query cache with the
 * signed-in frame, the sign-in client with the sign-in service, the snackbar with its first
 * message.
 */
export const appConfig: ApplicationConfig = {
  providers: [
    // The desktop program or a browser, chosen once; everything else asks this platform.
    providePlatform(),
    provideRouter(routes, withComponentInputBinding()),
    provideZonelessChangeDetection(),
    provideBrowserGlobalErrorListeners(),
    provideApiTransport(),
    { provide: ACCESS_TOKEN_SOURCE, useFactory: () => lazyAccessTokenSource(inject(Injector)) },
    provideDeepLinkFollowing(),
    // The sign-in client reads its tokens synchronously, so they are loaded before the root
    // exists; its code loads meanwhile.
    provideAppInitializer(() => {
      prefetchAuthService();
      return inject(OidcStorage).init();
    }),
  ],
};
