import { AuthConfig } from 'angular-oauth2-oidc';

import { buildSettings, isDevelopmentBuild } from '../build-settings';
import { isDesktopShell, platformKind } from '../shell/desktop-shell';
import { openUrl } from '../shell/url-opener';

/** Where the identity provider sends the sign-in answer back to the installed program. */
export const programCallbackUri = 'tarnwell-orvane://callback';

/**
 * The sign-in client's configuration for a service address. The identity provider lives on
 * the service's host with "sso" in place of "app"; development addresses (any containing
 * "localhost") use the build's identity provider and default service address instead.
 */
export function buildAuthConfig(serviceUrl: string): AuthConfig {
  const local = serviceUrl.includes('localhost');
  const { redirectUri, openUri } = redirectFor(serviceUrl, local);
  return {
    issuer: local ? buildSettings.identityProviderUrl : serviceUrl.replace('app', 'sso'),
    redirectUri,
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

function redirectFor(serviceUrl: string, local: boolean): Pick<AuthConfig, 'redirectUri' | 'openUri'> {
  const developmentCallback = `${buildSettings.developmentServerOrigin}/callback`;
  if (isDesktopShell()) {
    if (platformKind() === 'desktop' && isDevelopmentBuild) {
      return { redirectUri: developmentCallback, openUri: navigateTo };
    }
    return { redirectUri: programCallbackUri, openUri: openInSystemBrowser };
  }
  if (local) return { redirectUri: developmentCallback, openUri: navigateTo };
  return { redirectUri: `${serviceUrl.replace('app', 'orvane')}/callback`, openUri: navigateTo };
}

function navigateTo(uri: string): void {
  location.href = uri;
}

function openInSystemBrowser(uri: string): void {
  openUrl(uri).catch((error: unknown) => console.error('Error opening URI:', error));
}
