import { createLocalJWKSet, jwtVerify, type JWK } from 'jose';
import type { Role } from './store.ts';

/** The service names of the role record that the API checks. */
export type ServiceName = 'alarm' | 'unit' | 'event' | 'user' | 'journal';
export type Method = 'get' | 'post' | 'put' | 'patch' | 'delete';

/**
 * Whether the roles allow every method on the service in the organisation. This is the same rule
 * the client applies to the role record, so a screen it offers never meets a 403 and the other
 * way round: only roles of that organisation count, an access entry without endpoints grants
 * nothing, and all methods must be granted.
 */
export function rolesAllow(roles: Role[], service: string, methods: string[], organizationId: number): boolean {
  const table = new Map<string, Set<string>>();
  for (const role of roles) {
    if (role.associatedOrganizationID !== organizationId) continue;
    for (const access of role.role_access ?? []) {
      for (const endpoint of access.endpoints ?? []) {
        const granted = table.get(endpoint) ?? new Set<string>();
        access.methods.forEach((m) => granted.add(m));
        table.set(endpoint, granted);
      }
    }
  }
  if (table.size === 0) return false;
  const granted = table.get(service);
  return granted !== undefined && methods.every((m) => granted.has(m));
}

export interface TokenVerifierOptions {
  issuer: string;
  audiences: string[];
  clientId: string;
  signingKeys: JWK[];
}

export type TokenCheck = { ok: true; userId: number; jti: string | undefined } | { ok: false; reason: string };

/** Checks the access tokens that the identity provider issues for the API (JWT, RFC 9068). */
export function createTokenVerifier(options: TokenVerifierOptions): (token: string) => Promise<TokenCheck> {
  const publicKeys = options.signingKeys.map(({ kty, n, e, crv, x, y, kid, alg, use }) =>
    Object.fromEntries(Object.entries({ kty, n, e, crv, x, y, kid, alg, use }).filter(([, v]) => v !== undefined)),
  );
  const keySet = createLocalJWKSet({ keys: publicKeys as JWK[] });
  return async (token) => {
    try {
      const { payload } = await jwtVerify(token, keySet, {
        issuer: options.issuer,
        audience: options.audiences,
        typ: 'at+jwt',
        algorithms: ['RS256'],
        requiredClaims: ['sub', 'exp', 'iat'],
      });
      if (payload['client_id'] !== options.clientId) return { ok: false, reason: 'token issued to another client' };
      const userId = Number(payload.sub);
      if (!Number.isSafeInteger(userId) || userId <= 0) return { ok: false, reason: 'token subject is no user' };
      return { ok: true, userId, jti: payload.jti };
    } catch (error) {
      return { ok: false, reason: (error as Error).message };
    }
  };
}
