// The values that differ between build flavours. The production configuration swaps
// the imported JSON file for build-settings/production.json, so the rest of the user
// interface reads one typed object and never asks which flavour it is.
import flavour from '../build-settings/sandbox.json';

export interface BuildSettings {
  /** The service's default https origin without a trailing slash (the store's "baseURL" default). */
  readonly serviceUrl: string;
  /** The OpenID Connect issuer. */
  readonly identityProviderUrl: string;
  /** The service domains that a user may enter as the service address. */
  readonly serviceDomains: readonly string[];
  /** The origin of the local development server (`ng serve`). */
  readonly developmentServerOrigin: string;
  /** The origin of the map tile service (style resources, glyphs, sprites, vector tiles). */
  readonly tileServiceUrl: string;
}

export const buildSettings: BuildSettings = flavour;

declare const TARNWELL_DEVELOPMENT_BUILD: boolean;

/** True only in the development configuration; every release build has false. */
export const isDevelopmentBuild: boolean = TARNWELL_DEVELOPMENT_BUILD;
