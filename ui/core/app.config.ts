import { provideHttpClient, withInterceptorsFromDi } from '@angular/common/http';
import {
  ApplicationConfig,
  inject,
  provideAppInitializer,
  provideBrowserGlobalErrorListeners,
  provideZonelessChangeDetection,
} from '@angular/core';
import { provideMomentDateAdapter } from '@angular/material-moment-adapter';
import { MAT_BUTTON_TOGGLE_DEFAULT_OPTIONS } from '@angular/material/button-toggle';
import { MAT_CARD_CONFIG } from '@angular/material/card';
import { MAT_FORM_FIELD_DEFAULT_OPTIONS } from '@angular/material/form-field';
import { MAT_ICON_DEFAULT_OPTIONS } from '@angular/material/icon';
import { MatPaginatorIntl } from '@angular/material/paginator';
import { provideAnimationsAsync } from '@angular/platform-browser/animations/async';
import { provideRouter, withComponentInputBinding } from '@angular/router';
import { provideTanStackQuery, QueryClient } from '@tanstack/angular-query-experimental';
import { withDevtools } from '@tanstack/angular-query-experimental/devtools';
import { OAuthStorage, provideOAuthClient } from 'angular-oauth2-oidc';

import { ACCESS_TOKEN_SOURCE } from './api/access-token';
import { provideApiTransport } from './api/provide-api-transport';
import { routes } from './app.routes';
import { AuthService } from './auth/auth.service';
import { OidcStorage } from './auth/oidc-storage';
import { isDevelopmentBuild } from './build-settings';
import { DATE_FORMATS } from './date-formats';
import { GermanPaginatorIntl } from './paginator-intl';
import { providePlatform } from './shell/provide-platform';
import { provideQueryWindowFocus } from './shell/query-window-focus';

/** The one query cache of the user interface. Stale time stays at the default of 0. */
export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        retry: 3,
        refetchOnWindowFocus: 'always',
      },
    },
  });
}

export const appConfig: ApplicationConfig = {
  providers: [
    // The desktop program or a browser, chosen once; everything else asks this platform.
    providePlatform(),
    { provide: MAT_CARD_CONFIG, useValue: { appearance: 'outlined' } },
    { provide: MAT_BUTTON_TOGGLE_DEFAULT_OPTIONS, useValue: { hideSingleSelectionIndicator: true } },
    {
      provide: MAT_FORM_FIELD_DEFAULT_OPTIONS,
      useValue: { appearance: 'outline', subscriptSizing: 'dynamic' },
    },
    { provide: MAT_ICON_DEFAULT_OPTIONS, useValue: { fontSet: 'material-symbols-outlined-variable' } },
    provideRouter(routes, withComponentInputBinding()),
    provideZonelessChangeDetection(),
    provideBrowserGlobalErrorListeners(),
    provideAnimationsAsync(),
    provideHttpClient(withInterceptorsFromDi()),
    provideApiTransport(),
    { provide: ACCESS_TOKEN_SOURCE, useExisting: AuthService },
    // No signature check of ID tokens: they come straight from the token endpoint over TLS.
    provideOAuthClient(),
    { provide: OAuthStorage, useExisting: OidcStorage },
    provideTanStackQuery(
      createQueryClient(),
      withDevtools(() => ({ loadDevtools: isDevelopmentBuild, buttonPosition: 'bottom-left' })),
    ),
    // The program's window focus reaches every query, as a browser's does.
    provideQueryWindowFocus(),
    provideMomentDateAdapter(DATE_FORMATS, { strict: true, useUtc: false }),
    { provide: MatPaginatorIntl, useClass: GermanPaginatorIntl },
    // The sign-in client reads its tokens synchronously, so they are loaded before the root exists.
    provideAppInitializer(() => inject(OidcStorage).init()),
  ],
};
