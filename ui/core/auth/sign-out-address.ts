import { SignInReturn } from '../shell/platform';
import { programLogoutUri } from './auth-config';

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
 * The identity provider's sign-out address. It names where the identity provider sends the
 * user back to: the logout page, inside the installed program through the program's own link
 * scheme; and the one-time `state` that the answer must carry back to be taken.
 */
export function signOutRoute(endSessionUrl: string, clientId: string, state: string, setting: SignOutSetting): SignOutRoute {
  const inProgram = setting.signInReturn === 'program-link';
  const returnTo = inProgram ? programLogoutUri : `${setting.pageOrigin}/logout`;
  const query = new URLSearchParams({ post_logout_redirect_uri: returnTo, client_id: clientId, state });
  const separator = endSessionUrl.includes('?') ? '&' : '?';
  return { opensIn: inProgram ? 'system-browser' : 'page', address: `${endSessionUrl}${separator}${query}` };
}
