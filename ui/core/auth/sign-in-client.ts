import { createEnvironmentInjector, DestroyRef, EnvironmentInjector, inject, InjectionToken } from '@angular/core';
import { OAuthService, OAuthStorage, provideOAuthClient } from 'angular-oauth2-oidc';

import { OidcStorage } from './oidc-storage';

/**
 * The OpenID Connect client under the sign-in service. It lives in an injector of its own,
 * made when the sign-in service is, so that the client loads with that service instead of
 * with the program's start. Its tokens are kept in `OidcStorage`; ID tokens are not checked
 * for a signature: they come straight from the token endpoint over TLS.
 */
export const SIGN_IN_CLIENT = new InjectionToken<OAuthService>('SIGN_IN_CLIENT', {
  providedIn: 'root',
  factory: () => {
    const injector = createEnvironmentInjector(
      [provideOAuthClient(), { provide: OAuthStorage, useExisting: OidcStorage }],
      inject(EnvironmentInjector),
      'sign-in client',
    );
    inject(DestroyRef).onDestroy(() => injector.destroy());
    return injector.get(OAuthService);
  },
});
