import { ValidatorFn } from '@angular/forms';

import { buildSettings } from './build-settings';

const escapeForPattern = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/**
 * The host of a service on this computer. Only a flavour that lists it among its service
 * domains (the sandbox's) admits it: a production build never sends its tokens there.
 */
const localHost = 'localhost';

/**
 * Whether a user may point the program at this service address: "https://" with the host app
 * or app-<lower-case letters, digits, "-"> in one of the permitted service domains, or the
 * host "localhost" where that is a permitted domain, and nothing else (no port, path or
 * trailing "/").
 */
export function isPermittedServiceAddress(address: string, domains: readonly string[] = buildSettings.serviceDomains): boolean {
  if (domains.length === 0) return false;
  const hosts = domains.map((domain) => `app(?:-[a-z0-9-]+)?\\.${escapeForPattern(domain)}`);
  if (domains.includes(localHost)) hosts.push(localHost);
  return new RegExp(`^https://(?:${hosts.join('|')})$`).test(address);
}

/**
 * Whether the address is a service on this computer, which signs in at the build's own
 * identity provider: decided from the parsed host, and only where the flavour admits one.
 */
export function isLocalServiceAddress(address: string, domains: readonly string[] = buildSettings.serviceDomains): boolean {
  if (!domains.includes(localHost)) return false;
  try {
    return new URL(address).hostname === localHost;
  } catch {
    return false;
  }
}

/** The form rule of the custom-server field: empty (the default address) or a permitted address. */
export function serviceAddressValidator(domains: readonly string[] = buildSettings.serviceDomains): ValidatorFn {
  return (control) => {
    const text = String(control.value ?? '');
    return text === '' || isPermittedServiceAddress(text, domains) ? null : { serviceAddress: true };
  };
}

/** What a stored service address stands for. */
export type StoredServiceAddress =
  | { kind: 'default' }
  | { kind: 'custom'; address: string }
  | { kind: 'refused' };

/**
 * Judges the "baseURL" read from the settings file, which anything that can write the file
 * may have put there: the default address, none, or an empty text stand for the default; any
 * other value counts only when the form would have accepted it.
 */
export function judgeStoredServiceAddress(
  stored: unknown,
  defaultAddress: string,
  domains: readonly string[] = buildSettings.serviceDomains,
): StoredServiceAddress {
  if (stored === undefined || stored === null || stored === '' || stored === defaultAddress) return { kind: 'default' };
  if (typeof stored === 'string' && isPermittedServiceAddress(stored, domains)) return { kind: 'custom', address: stored };
  return { kind: 'refused' };
}
