import { ValidatorFn } from '@angular/forms';

import { buildSettings } from '../build-settings';

const escapeForPattern = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/**
 * Whether a user may point the program at this service address: "https://localhost", or
 * "https://" with the host app or app-<lower-case letters, digits, "-"> in one of the
 * permitted service domains, and nothing else (no port, path or trailing "/").
 */
export function isPermittedServiceAddress(address: string, domains: readonly string[]): boolean {
  const domainPattern = domains.map(escapeForPattern).join('|');
  const pattern = new RegExp(`^https://(?:localhost|app(?:-[a-z0-9-]+)?\\.(?:${domainPattern}))$`);
  return domains.length > 0 ? pattern.test(address) : address === 'https://localhost';
}

/** The form rule of the custom-server field: empty (the default address) or a permitted address. */
export function serviceAddressValidator(domains: readonly string[] = buildSettings.serviceDomains): ValidatorFn {
  return (control) => {
    const text = String(control.value ?? '');
    return text === '' || isPermittedServiceAddress(text, domains) ? null : { serviceAddress: true };
  };
}
