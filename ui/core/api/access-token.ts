import { InjectionToken } from '@angular/core';

/**
 * Where the API transport gets its bearer token. The sign-in service provides itself here;
 * the transport looks it up only when the first API request needs a token, because the
 * sign-in service in turn sends its own requests through the transport.
 */
export interface AccessTokenSource {
  /**
   * The current access token, refreshed first when it has expired; nothing when the user is
   * signed out or the refresh failed. Waits until the sign-in state is known.
   */
  getAccessToken(): Promise<string | null | undefined>;
}

export const ACCESS_TOKEN_SOURCE = new InjectionToken<AccessTokenSource>('ACCESS_TOKEN_SOURCE');
