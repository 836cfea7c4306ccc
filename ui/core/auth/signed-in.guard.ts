import { inject, Injector } from '@angular/core';
import { CanActivateFn, Router } from '@angular/router';

import { loadAuthService } from './load-auth-service';

/**
 * Keeps the signed-in screens behind the sign-in state, and the sign-in page away from a
 * signed-in user. Uses the stored refresh token before it gives up on a session.
 */
export const signedInGuard: CanActivateFn = async (_route, state) => {
  const router = inject(Router);
  const auth = await loadAuthService(inject(Injector));

  try {
    await auth.loaded();
  } catch (error) {
    console.error('Error loading authentication status:', error);
  }

  let signedIn = auth.hasValidAccessToken();
  if (!signedIn) {
    try {
      signedIn = await auth.refreshToken();
    } catch (error) {
      console.error('Silent refresh failed:', error);
      signedIn = false;
    }
  }

  if (state.url === '/login') {
    if (!signedIn) return true;
    void router.navigate(['']);
    return false;
  }
  if (signedIn) return true;
  void router.navigate(['login']);
  return false;
};
