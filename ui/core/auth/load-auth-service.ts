import { Injector } from '@angular/core';

import { AccessTokenSource } from '../api/access-token';
// The type alone, so that nothing here can load the sign-in service's module before its first
// use; the import() below is the same edge for import/no-cycle, which therefore still sees it.
// eslint-disable-next-line no-restricted-syntax
import type { AuthService } from './auth.service';

/**
 * The sign-in service, loaded with its OpenID Connect client on first use: the start of the
 * program fetches it beside the first page rather than before it.
 */
export async function loadAuthService(injector: Injector): Promise<AuthService> {
  const { AuthService } = await import('./auth.service');
  return injector.get(AuthService);
}

/** Starts loading the sign-in service's code without creating the service. */
export function prefetchAuthService(): void {
  import('./auth.service').catch(() => undefined);
}

/** The API transport's token source: the sign-in service, loaded when the first request asks. */
export function lazyAccessTokenSource(injector: Injector): AccessTokenSource {
  return { getAccessToken: async () => (await loadAuthService(injector)).getAccessToken() };
}
