import { createHash, timingSafeEqual } from 'node:crypto';
import type Koa from 'koa';
import Router from '@koa/router';
import { bodyParser } from '@koa/bodyparser';
import { Provider, errors, type Configuration } from 'oidc-provider';
import type { JWK } from 'jose';
import type { RecordedTokenRequest, Store } from './store.ts';
import { errorPage, loggedOutPage, loginPage, logoutPage } from './pages.ts';

export const CLIENT_ID = 'orvane';
const APP_SCHEME = 'tarnwell-orvane';
/** The origin of the desktop program's own pages; its HTTP client sends it as Origin. */
const DESKTOP_SHELL_ORIGIN = 'tarnwell://localhost';

export interface IdentityOptions {
  issuer: string;
  issuerPath: string;
  audiences: string[];
  redirectOrigins: string[];
  accessTokenTtl: number;
  idTokenTtl: number;
  refreshTokenTtl: number;
  signingKeys: JWK[];
  cookieKeys: string[];
  demoPassword: string;
}

/** Where the provider's token and revocation requests are recorded for the tests. */
export interface IdentityRecorder {
  recordTokenRequest(request: RecordedTokenRequest): void;
  recordRevocation(userId: number): void;
}

/**
 * Remembers which grants and access tokens the provider issued to whom, so that a test can revoke
 * them: refresh tokens and grants are destroyed in the provider, access tokens (JWTs, which the
 * provider does not keep) are refused by the API from then on. With a recorder, it also records
 * every token request and every grant that a client revoked.
 */
export class IssuedTokens {
  private grants = new Map<string, Set<string>>();
  private accessTokens = new Map<string, { grantId: string; exp: number }>();
  private revoked = new Set<string>();

  constructor(
    private readonly provider: Provider,
    recorder?: IdentityRecorder,
  ) {
    if (recorder) this.record(recorder);
    provider.on('refresh_token.saved', (token) => this.rememberGrant(token.accountId, token.grantId!));
    provider.on('access_token.issued', (token) => {
      this.rememberGrant(token.accountId, token.grantId!);
      this.forgetExpired();
      this.accessTokens.set(token.jti, { grantId: token.grantId!, exp: token.exp! });
    });
  }

  private record(recorder: IdentityRecorder): void {
    const grantType = (ctx: Koa.Context) => String(ctx.oidc?.params?.['grant_type'] ?? '');
    const at = () => new Date().toISOString();
    this.provider.on('grant.success', (ctx) => recorder.recordTokenRequest({ at: at(), grantType: grantType(ctx), granted: true }));
    this.provider.on('grant.error', (ctx) => recorder.recordTokenRequest({ at: at(), grantType: grantType(ctx), granted: false }));
    this.provider.on('grant.revoked', (ctx, _grantId) => {
      if (ctx.oidc?.route !== 'revocation') return;
      const token = ctx.oidc.entities.RefreshToken ?? ctx.oidc.entities.AccessToken;
      const userId = Number(token?.accountId);
      if (Number.isInteger(userId)) recorder.recordRevocation(userId);
    });
  }

  private rememberGrant(accountId: string, grantId: string): void {
    const grants = this.grants.get(accountId) ?? new Set<string>();
    grants.add(grantId);
    this.grants.set(accountId, grants);
  }

  private forgetExpired(): void {
    const now = Date.now() / 1000;
    for (const [jti, token] of this.accessTokens) {
      if (token.exp < now) {
        this.accessTokens.delete(jti);
        this.revoked.delete(jti);
      }
    }
  }

  isRevoked(jti: string | undefined): boolean {
    return jti !== undefined && this.revoked.has(jti);
  }

  /** Revokes everything issued to the account, or to every account. */
  async revoke(accountId?: string): Promise<void> {
    const accounts = accountId === undefined ? [...this.grants.keys()] : [accountId];
    for (const account of accounts) {
      for (const grantId of this.grants.get(account) ?? []) {
        await this.provider.RefreshToken.adapter.revokeByGrantId(grantId);
        await this.provider.Grant.adapter.destroy(grantId);
        for (const [jti, token] of this.accessTokens) if (token.grantId === grantId) this.revoked.add(jti);
      }
      this.grants.delete(account);
    }
  }
}

function sameSecret(given: string, expected: string): boolean {
  const digest = (text: string) => createHash('sha256').update(text, 'utf8').digest();
  return timingSafeEqual(digest(given), digest(expected));
}

function isLoopbackHttps(uri: string): boolean {
  const url = URL.parse(uri);
  return url !== null && url.protocol === 'https:' && ['localhost', '127.0.0.1', '[::1]'].includes(url.hostname);
}

/**
 * The identity provider: an OpenID Connect provider with one public client, "orvane", that signs
 * in with the authorization code flow and PKCE (S256) and receives JWT access tokens for the
 * audience it asks for with the `audience` parameter.
 */
export function createProvider(store: Store, options: IdentityOptions): Provider {
  const { audiences } = options;
  const redirectUris = [`${APP_SCHEME}://callback`, ...options.redirectOrigins.map((o) => `${o}/callback`)];
  const postLogoutRedirectUris = [`${APP_SCHEME}://logout`, ...options.redirectOrigins.map((o) => `${o}/logout`)];

  const configuration: Configuration = {
    clients: [
      {
        client_id: CLIENT_ID,
        client_name: 'Tarnwell Orvane',
        application_type: 'native',
        token_endpoint_auth_method: 'none',
        grant_types: ['authorization_code', 'refresh_token'],
        response_types: ['code'],
        redirect_uris: redirectUris,
        post_logout_redirect_uris: postLogoutRedirectUris,
      },
    ],
    jwks: { keys: options.signingKeys as never },
    cookies: { keys: options.cookieKeys },
    pkce: { required: () => true },
    responseTypes: ['code'],
    clientAuthMethods: ['none'],
    scopes: ['openid', 'offline_access', 'profile', 'email'],
    claims: {
      openid: ['sub'],
      profile: ['name', 'given_name', 'family_name', 'picture'],
      email: ['email', 'email_verified'],
    },
    extraParams: ['audience'],
    routes: {
      authorization: '/connect/authorize',
      token: '/connect/token',
      userinfo: '/connect/userinfo',
      jwks: '/.well-known/jwks.json',
      end_session: '/connect/logout',
      revocation: '/connect/revocation',
    },
    ttl: {
      AccessToken: options.accessTokenTtl,
      IdToken: options.idTokenTtl,
      RefreshToken: options.refreshTokenTtl,
      Grant: options.refreshTokenTtl,
      Session: options.refreshTokenTtl,
      AuthorizationCode: 60,
      Interaction: 3600,
    },
    features: {
      devInteractions: { enabled: false },
      pushedAuthorizationRequests: { enabled: false },
      revocation: { enabled: true },
      rpInitiatedLogout: {
        enabled: true,
        logoutSource: async (ctx, form) => {
          ctx.type = 'html';
          ctx.body = logoutPage(form, ctx.host);
        },
        postLogoutSuccessSource: async (ctx) => {
          ctx.type = 'html';
          ctx.body = loggedOutPage();
        },
      },
      resourceIndicators: {
        enabled: true,
        // The client names the API it wants a token for with `audience`; without it, the service itself.
        defaultResource: async (ctx) => {
          const audience = ctx.oidc.params?.['audience'];
          return typeof audience === 'string' && audience !== '' ? audience : audiences[0]!;
        },
        useGrantedResource: async () => true,
        getResourceServerInfo: async (_ctx, resourceIndicator) => {
          if (!audiences.includes(resourceIndicator)) {
            throw new errors.InvalidTarget(`unknown audience ${resourceIndicator}`);
          }
          return {
            // The access token carries the scopes the program asked for, as the service's own does.
            scope: 'openid profile email offline_access',
            audience: resourceIndicator,
            accessTokenTTL: options.accessTokenTtl,
            accessTokenFormat: 'jwt',
            jwt: { sign: { alg: 'RS256' } },
          };
        },
      },
    },
    clientBasedCORS: (_ctx, origin, client) =>
      (origin === DESKTOP_SHELL_ORIGIN && client.redirectUris?.some((uri) => uri.startsWith(`${APP_SCHEME}:`))) ||
      (client.redirectUris?.some((uri) => URL.parse(uri)?.origin === origin) ?? false),
    findAccount: async (_ctx, sub) => {
      const user = /^\d+$/.test(sub) ? store.user(Number(sub)) : undefined;
      if (!user) return undefined;
      return {
        accountId: sub,
        claims: async () => ({
          sub,
          name: [user.name, user.surname].filter((p) => p !== '').join(' ') || user.email,
          given_name: user.name,
          family_name: user.surname,
          email: user.email,
          email_verified: true,
          ...(user.avatarURL ? { picture: user.avatarURL } : {}),
        }),
      };
    },
    interactions: {
      url: async (_ctx, interaction) => `${options.issuerPath}/interaction/${interaction.uid}`,
    },
    renderError: async (ctx, out) => {
      ctx.type = 'html';
      ctx.body = errorPage(out as unknown as Record<string, string>);
    },
  };

  const provider = new Provider(options.issuer, configuration);

  // A native client may not register https addresses on loopback; the development servers of the
  // user interface run exactly there, so those addresses are let through the client check.
  const schema = (provider.Client as unknown as { Schema: { prototype: Record<string, unknown> } }).Schema.prototype;
  const checkRedirectUris = schema['redirectUris'] as (this: unknown, uris?: string[], label?: string) => void;
  schema['redirectUris'] = function (this: { redirect_uris: string[] }, uris = this.redirect_uris, label = 'redirect_uris') {
    return checkRedirectUris.call(this, uris.filter((uri) => !isLoopbackHttps(uri)), label);
  };

  return provider;
}

/**
 * OpenID Connect grants offline access only on a request with prompt=consent unless the provider
 * permits it otherwise. The service permits it to its own program, which asks without prompt, so
 * such a request is handled as one with prompt=consent (consent is implied for this client).
 */
export function offlineAccessForOwnClient(issuerPath: string): Koa.Middleware {
  const authorizePath = `${issuerPath}/connect/authorize`;
  return async (ctx, next) => {
    if (ctx.method === 'GET' && ctx.path === authorizePath && ctx.query['client_id'] === CLIENT_ID && ctx.query['prompt'] === undefined) {
      const scope = ctx.query['scope'];
      if (typeof scope === 'string' && scope.split(' ').includes('offline_access')) {
        ctx.query = { ...ctx.query, prompt: 'consent' };
      }
    }
    await next();
  };
}

/** The provider's interaction pages: sign-in with a demo account; consent is implied for the first-party client. */
export function createInteractionRouter(provider: Provider, store: Store, options: IdentityOptions): Router {
  const router = new Router({ prefix: `${options.issuerPath}/interaction` });
  const form = bodyParser({ enableTypes: ['form'], formLimit: '16kb' });

  const render = (ctx: Koa.Context, uid: string, clientName: string, username = '', error?: string) => {
    ctx.type = 'html';
    ctx.set('Cache-Control', 'no-store');
    ctx.body = loginPage({
      action: `${options.issuerPath}/interaction/${uid}/login`,
      abortAction: `${options.issuerPath}/interaction/${uid}/abort`,
      clientName,
      username,
      ...(error === undefined ? {} : { error }),
      accounts: store.accountSummaries(),
    });
  };

  /** The interaction that the browser's cookie names; it must be the one in the address. */
  const interaction = async (ctx: Koa.Context) => {
    const details = await provider.interactionDetails(ctx.req, ctx.res);
    if (details.uid !== ctx['params']?.['uid']) {
      throw new errors.SessionNotFound('the sign-in in the address is not the one of this browser');
    }
    return details;
  };

  const finish = async (ctx: Koa.Context, result: Parameters<Provider['interactionResult']>[2]) => {
    const returnTo = await provider.interactionResult(ctx.req, ctx.res, result, { mergeWithLastSubmission: false });
    ctx.status = 303;
    ctx.redirect(returnTo);
  };

  router.get('/:uid', async (ctx) => {
    const details = await interaction(ctx);
    const client = await provider.Client.find(details.params['client_id'] as string);
    if (details.prompt.name === 'login') {
      render(ctx, details.uid, client?.clientName ?? CLIENT_ID);
      return;
    }
    // The only client is the service's own program: everything it asks for is granted.
    const grant = details.grantId
      ? (await provider.Grant.find(details.grantId))!
      : new provider.Grant({ accountId: details.session!.accountId, clientId: details.params['client_id'] as string });
    const missing = details.prompt.details as {
      missingOIDCScope?: string[];
      missingOIDCClaims?: string[];
      missingResourceScopes?: Record<string, string[]>;
    };
    if (missing.missingOIDCScope) grant.addOIDCScope(missing.missingOIDCScope.join(' '));
    if (missing.missingOIDCClaims) grant.addOIDCClaims(missing.missingOIDCClaims);
    for (const [indicator, scopes] of Object.entries(missing.missingResourceScopes ?? {})) {
      grant.addResourceScope(indicator, scopes.join(' '));
    }
    await finish(ctx, { consent: { grantId: await grant.save() } });
  });

  router.post('/:uid/login', form, async (ctx) => {
    const details = await interaction(ctx);
    const body = (ctx.request as unknown as { body: Record<string, unknown> }).body ?? {};
    const username = typeof body['username'] === 'string' ? body['username'] : '';
    const password = typeof body['password'] === 'string' ? body['password'] : '';
    const account = store.accountByUsername(username);
    if (!account || !sameSecret(password, options.demoPassword)) {
      ctx.status = 401;
      const client = await provider.Client.find(details.params['client_id'] as string);
      render(ctx, details.uid, client?.clientName ?? CLIENT_ID, username, 'Benutzername oder Passwort ist falsch.');
      return;
    }
    await finish(ctx, { login: { accountId: String(account.id) } });
  });

  router.post('/:uid/abort', async (ctx) => {
    await interaction(ctx);
    await finish(ctx, { error: 'access_denied', error_description: 'Die Anmeldung wurde abgebrochen.' });
  });

  return router;
}

