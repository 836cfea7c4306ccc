import { AuthConfig } from 'angular-oauth2-oidc';

import { buildSettings, isDevelopmentBuild } from '../build-settings';
import { isLocalServiceAddress } from '../service-address';
import { Platform } from '../shell/platform';
import { loggableError } from './sign-in-failure';

/** Where the identity provider sends the sign-in answer back to the installed program. */
export const programCallbackUri = 'tarnwell-orvane://callback';
/** Where it sends the user back after a sign-out: the logout page, which ends the local sign-in. */
export const programLogoutUri = 'tarnwell-orvane://logout';

/** Told about an address of the identity provider that the system browser could not be opened with. */
export type UnopenedAddressHandler = (uri: string) => void;

/**
 * The sign-in client's configuration for a service address. The identity provider lives on
 * the service's host with "sso" in place of "app"; a service on this computer (only in a
 * flavour that admits one, judged by the parsed host) uses the build's identity provider and
 * default service address instead.
 */
export function buildAuthConfig(
  serviceUrl: string,
  platform: Platform,
  onUnopened: UnopenedAddressHandler = () => undefined,
  domains: readonly string[] = buildSettings.serviceDomains,
): AuthConfig {
  const local = isLocalServiceAddress(serviceUrl, domains);
  const { redirectUri, postLogoutRedirectUri, openUri } = redirectFor(serviceUrl, local, platform, onUnopened);
  return {
    issuer: local ? buildSettings.identityProviderUrl : serviceUrl.replace('app', 'sso'),
    redirectUri,
    postLogoutRedirectUri,
    clientId: 'orvane',
    responseType: 'code',
    scope: 'openid profile email offline_access',
    customQueryParams: { audience: local ? buildSettings.serviceUrl : serviceUrl },
    openUri,
    showDebugInformation: isDevelopmentBuild,
    // No tolerance: a token counts from the moment the identity provider says, not 10 minutes early.
    clockSkewInSec: 0,
  };
}

type Redirects = Pick<AuthConfig, 'redirectUri' | 'postLogoutRedirectUri' | 'openUri'>;

/**
 * Where the identity provider answers, and how its pages are opened. A sign-out comes back
 * to the logout page, the address the identity provider registers for it, rather than to
 * the callback, which would wait in vain for a code.
 */
function redirectFor(
  serviceUrl: string,
  local: boolean,
  platform: Platform,
  onUnopened: UnopenedAddressHandler,
): Redirects {
  const inPage = (origin: string): Redirects => ({
    redirectUri: `${origin}/callback`,
    postLogoutRedirectUri: `${origin}/logout`,
    openUri: navigateTo,
  });
  switch (platform.signInReturn) {
    case 'program-link':
      return {
        redirectUri: programCallbackUri,
        postLogoutRedirectUri: programLogoutUri,
        openUri: (uri) => openInSystemBrowser(platform, uri, onUnopened),
      };
    case 'development-server':
      return inPage(buildSettings.developmentServerOrigin);
    case 'page':
      return inPage(local ? buildSettings.developmentServerOrigin : serviceUrl.replace('app', 'orvane'));
  }
}

function navigateTo(uri: string): void {
  location.href = uri;
}

/** The shell answers once the desktop has started the browser, or could not. */
function openInSystemBrowser(platform: Platform, uri: string, onUnopened: UnopenedAddressHandler): void {
  platform.openUrl(uri).catch((error: unknown) => {
    // The shell's refusal names the address, whose query holds the sign-in's one-time values.
    console.error('Error opening URI:', loggableError(error));
    onUnopened(uri);
  });
}
