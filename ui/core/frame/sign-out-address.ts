import { programLogoutUri } from '../auth/auth-config';
import { SignInReturn } from '../shell/platform';

/** How the sign-out at the identity provider is opened. */
export interface SignOutRoute {
  opensIn: 'page' | 'system-browser';
  address: string;
}

export interface SignOutSetting {
  /** How the identity provider's pages are shown and answer (the platform's). */
  signInReturn: SignInReturn;
  pageOrigin: string;
}

/**
 * The identity provider's sign-out address for the user menu. It names where the identity
 * provider sends the user back to: the logout page, inside the installed program through
 * the program's own link scheme.
 */
export function signOutRoute(logoutUrl: string, clientId: string, setting: SignOutSetting): SignOutRoute {
  const inProgram = setting.signInReturn === 'program-link';
  const returnTo = inProgram ? programLogoutUri : `${setting.pageOrigin}/logout`;
  const address =
    `${logoutUrl}?post_logout_redirect_uri=${encodeURIComponent(returnTo)}` +
    `&client_id=${encodeURIComponent(clientId)}`;
  return { opensIn: inProgram ? 'system-browser' : 'page', address };
}
