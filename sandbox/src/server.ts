import https from 'node:https';
import type { IncomingMessage, ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import Koa from 'koa';
import mount from 'koa-mount';
import { ApiError } from './errors.ts';
import { createApiRouter } from './api.ts';
import { createTokenVerifier, type TokenCheck } from './access.ts';
import { CLIENT_ID, createInteractionRouter, createProvider, IssuedTokens, offlineAccessForOwnClient, type IdentityOptions } from './identity.ts';
import { AnswerRules, answerRewriting, createControlRouter, failureInjection, FailureRules, CONTROL_PREFIX } from './controls.ts';
import { controlGate, createControlToken, type ControlToken } from './control-token.ts';
import { Store } from './store.ts';
import type { Fixture } from './fixture.ts';
import type { SandboxState } from './state.ts';
import { resolveAddresses, type Addresses, type Settings } from './settings.ts';
import { errorPage } from './pages.ts';
import { createTileServiceRouter, isTileServicePath, tileServiceCors } from './map/tile-service.ts';
import { ReleasePublisher } from './update/release-publisher.ts';
import { ReleaseSigner } from './update/release-signer.ts';
import { isUpdatePath } from './update/update-paths.ts';
import { createUpdateRouter } from './update/update-router.ts';

const LOOPBACK_ADDRESSES = ['127.0.0.1', '::1'];

type Handler = (req: IncomingMessage, res: ServerResponse) => void;

function log(message: string): void {
  process.stderr.write(`[sandbox] ${message}\n`);
}

function asApiError(error: unknown): ApiError {
  const { status = 500, expose = false, message, name, error_description: description } = error as {
    status?: number;
    expose?: boolean;
    message?: string;
    name?: string;
    error_description?: string;
  };
  if (status >= 500) return new ApiError(500, 'internal_error', 'Interner Fehler der Sandbox.');
  if (name === 'SessionNotFound') {
    return new ApiError(status, 'session_not_found', 'Diese Anmeldung ist abgelaufen oder gehört zu einem anderen Browser. Bitte melden Sie sich im Programm erneut an.');
  }
  return new ApiError(status, 'request_error', expose ? (description ?? message ?? 'Ungültige Anfrage.') : 'Ungültige Anfrage.');
}

/** Turns thrown errors into answers: JSON under /api and the controls, an HTML page elsewhere. */
function errorHandler(): Koa.Middleware {
  return async (ctx, next) => {
    try {
      await next();
      if (ctx.status === 404 && ctx.body === undefined) throw new ApiError(404, 'not_found', 'Nicht gefunden.');
    } catch (error) {
      const apiError = error instanceof ApiError ? error : asApiError(error);
      if (apiError.status >= 500) log(`${ctx.method} ${ctx.path} failed: ${(error as Error).stack ?? String(error)}`);
      ctx.status = apiError.status;
      if (ctx.path.startsWith('/api/') || ctx.path.startsWith(CONTROL_PREFIX) || isTileServicePath(ctx.path) || !ctx.accepts('html')) {
        ctx.body = { status: apiError.status, error: apiError.code, message: apiError.message };
      } else {
        ctx.type = 'html';
        ctx.body = errorPage({ Fehler: apiError.message });
      }
    }
  };
}

/** Lets the user interface's development origins call the API from a browser. */
function apiCors(origins: string[]): Koa.Middleware {
  return async (ctx, next) => {
    const origin = ctx.get('origin');
    if (!ctx.path.startsWith('/api/') || !origin || !origins.includes(origin)) return next();
    ctx.set('Access-Control-Allow-Origin', origin);
    ctx.vary('Origin');
    if (ctx.method === 'OPTIONS' && ctx.get('access-control-request-method')) {
      ctx.set('Access-Control-Allow-Methods', 'GET, POST, PUT, PATCH, DELETE');
      ctx.set('Access-Control-Allow-Headers', 'Authorization, Content-Type');
      ctx.set('Access-Control-Max-Age', '600');
      ctx.status = 204;
      return;
    }
    await next();
  };
}

export function createApp(options: {
  settings: Settings;
  addresses: Addresses;
  state: SandboxState;
  fixture: Fixture;
  /** The secret of the test controls; they exist only with it (--test-controls). */
  controlToken?: string;
}): Koa {
  const { settings, addresses, state, controlToken } = options;
  const store = new Store(options.fixture);
  const identity: IdentityOptions = {
    issuer: addresses.issuer,
    issuerPath: addresses.issuerPath,
    audiences: addresses.audiences,
    redirectOrigins: settings.redirectOrigins,
    accessTokenTtl: settings.accessTokenTtl,
    idTokenTtl: settings.idTokenTtl,
    refreshTokenTtl: settings.refreshTokenTtl,
    signingKeys: state.signingKeys,
    cookieKeys: state.cookieKeys,
    demoPassword: settings.demoPassword,
  };
  const provider = createProvider(store, identity);
  // What the tests read through the controls is recorded only where the controls exist.
  const issued = new IssuedTokens(provider, settings.testControls ? store : undefined);
  const checkSignature = createTokenVerifier({
    issuer: addresses.issuer,
    audiences: addresses.audiences,
    clientId: CLIENT_ID,
    signingKeys: state.signingKeys,
  });
  const verifyToken = async (token: string): Promise<TokenCheck> => {
    const check = await checkSignature(token);
    return check.ok && issued.isRevoked(check.jti) ? { ok: false, reason: 'token revoked' } : check;
  };

  const releases = new ReleasePublisher(addresses.serviceUrl, new ReleaseSigner());

  const app = new Koa();
  app.silent = true;
  // The provider runs inside this app's context when mounted, so both sign cookies with the same keys.
  app.keys = state.cookieKeys;

  if (settings.logRequests) {
    app.use(async (ctx, next) => {
      const started = Date.now();
      await next();
      log(`${ctx.method} ${ctx.path} ${ctx.status} ${Date.now() - started}ms`);
    });
  }
  if (settings.testControls) {
    // Outside the error handler, so that the recorded status is the one that was sent.
    app.use(async (ctx, next) => {
      if (!ctx.path.startsWith('/api/') && !isUpdatePath(ctx.path)) return next();
      const at = new Date().toISOString();
      try {
        await next();
      } finally {
        store.recordRequest({
          at,
          method: ctx.method,
          path: ctx.path,
          query: ctx.querystring,
          status: ctx.status,
          bearer: /^Bearer /i.test(ctx.get('authorization')),
          contentType: ctx.get('content-type'),
        });
      }
    });
  }
  app.use(errorHandler());
  app.use(apiCors(settings.redirectOrigins));
  app.use(tileServiceCors());

  if (controlToken !== undefined) {
    const rules = new FailureRules();
    const answers = new AnswerRules();
    app.use(failureInjection(rules));
    app.use(answerRewriting(answers));
    const gate = controlGate(controlToken);
    app.use((ctx, next) => (ctx.path.startsWith(CONTROL_PREFIX) ? gate(ctx, next) : next()));
    const controls = createControlRouter({ store, rules, answers, issued, releases, startupFixture: () => options.fixture });
    app.use(controls.routes());
    app.use(controls.allowedMethods());
  }

  app.use(async (ctx, next) => {
    if (ctx.path !== '/healthz') return next();
    ctx.body = { status: 'ok' };
  });

  app.use(createUpdateRouter(releases).routes());

  const tileService = createTileServiceRouter({
    serviceUrl: addresses.serviceUrl,
    stateDir: settings.stateDir,
    unitPositions: options.fixture.units.flatMap((u) => (u.position ? [[u.position.longitude, u.position.latitude] as [number, number]] : [])),
  });
  app.use(tileService.routes());

  const interactions = createInteractionRouter(provider, store, identity);
  app.use(interactions.routes());
  app.use(offlineAccessForOwnClient(addresses.issuerPath));
  app.use(mount(addresses.issuerPath, provider as unknown as Koa));

  const api = createApiRouter(store, verifyToken);
  app.use(api.routes());
  app.use(api.allowedMethods());
  return app;
}

async function listen(server: https.Server, host: string, port: number): Promise<number> {
  return new Promise((resolve, reject) => {
    const onError = (error: Error) => {
      server.off('listening', onListening);
      reject(error);
    };
    const onListening = () => {
      server.off('error', onError);
      resolve((server.address() as AddressInfo).port);
    };
    server.once('error', onError);
    server.once('listening', onListening);
    server.listen({ host, port });
  });
}

export interface RunningSandbox {
  addresses: Addresses;
  port: number;
  also443: boolean;
  /** Where the test controls' token is, when they are on. */
  controlTokenFile: string | undefined;
  stop(): Promise<void>;
}

/**
 * Starts the HTTPS listeners on the loopback addresses, then builds the app for the port that
 * was actually bound (the service address and issuer depend on it).
 */
export async function startServer(settings: Settings, state: SandboxState, fixture: Fixture): Promise<RunningSandbox> {
  let handler: Handler = (_req, res) => {
    res.statusCode = 503;
    res.end();
  };
  const tls = { key: state.keyPem, cert: state.certPem };
  const servers: https.Server[] = [];
  const newServer = () => {
    const server = https.createServer(tls, (req, res) => handler(req, res));
    servers.push(server);
    return server;
  };

  let port = settings.port;
  for (const host of LOOPBACK_ADDRESSES) {
    const server = newServer();
    try {
      port = await listen(server, host, port);
    } catch (error) {
      servers.pop();
      const code = (error as NodeJS.ErrnoException).code;
      // A machine without IPv6 has no ::1; the IPv4 listener alone then serves "localhost".
      if (host === '::1' && (code === 'EADDRNOTAVAIL' || code === 'EAFNOSUPPORT')) continue;
      await Promise.all(servers.map((s) => new Promise((resolve) => s.close(resolve))));
      throw error;
    }
  }

  let also443 = false;
  if (settings.also443 !== 'off' && port !== 443) {
    const extra: https.Server[] = [];
    try {
      for (const host of LOOPBACK_ADDRESSES) {
        const server = https.createServer(tls, (req, res) => handler(req, res));
        extra.push(server);
        await listen(server, host, 443).catch((error: NodeJS.ErrnoException) => {
          if (host === '::1' && (error.code === 'EADDRNOTAVAIL' || error.code === 'EAFNOSUPPORT')) {
            extra.pop();
            return 443;
          }
          throw error;
        });
      }
      servers.push(...extra);
      also443 = true;
    } catch (error) {
      await Promise.all(extra.map((s) => new Promise((resolve) => s.close(resolve))));
      if (settings.also443 === 'on') {
        await Promise.all(servers.map((s) => new Promise((resolve) => s.close(resolve))));
        throw error;
      }
      log(`not serving https://localhost as well: port 443 is not available (${(error as NodeJS.ErrnoException).code ?? error})`);
    }
  }

  const addresses = resolveAddresses(settings, port);
  let controlToken: ControlToken | undefined;
  if (settings.testControls) controlToken = await createControlToken(settings.stateDir, port);
  const app = createApp({ settings, addresses, state, fixture, controlToken: controlToken?.token });
  handler = app.callback();

  return {
    addresses,
    port,
    also443,
    controlTokenFile: controlToken?.file,
    stop: async () => {
      await controlToken?.remove();
      await Promise.all(
        servers.map(
          (s) =>
            new Promise<void>((resolve) => {
              s.close(() => resolve());
              s.closeAllConnections();
            }),
        ),
      );
    },
  };
}
