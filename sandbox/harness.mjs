// Starts and drives a sandbox from another test suite. Plain JavaScript with Node's built-in
// modules only, so it can be imported by relative path from any package; the sandbox itself runs
// as a child process with this folder's own node_modules (run `npm ci` here first).

import { spawn } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const sandboxDir = path.dirname(fileURLToPath(import.meta.url));
const READY = /^sandbox ready (\S+)$/m;
const CONTROL_TOKEN_FILE = /^\[sandbox\] control token (.+)$/m;

/** Remembers the cookies a browser would keep, by name and path. */
export class CookieJar {
  #cookies = new Map();

  store(setCookieHeaders, requestPath) {
    for (const header of setCookieHeaders ?? []) {
      const [pair, ...attributes] = header.split(';').map((part) => part.trim());
      const eq = pair.indexOf('=');
      const name = pair.slice(0, eq);
      const value = pair.slice(eq + 1);
      let cookiePath = requestPath.replace(/\/[^/]*$/, '') || '/';
      let expired = value === '';
      for (const attribute of attributes) {
        const [key, attrValue = ''] = attribute.split('=');
        if (key.toLowerCase() === 'path') cookiePath = attrValue;
        if (key.toLowerCase() === 'max-age' && Number(attrValue) <= 0) expired = true;
        if (key.toLowerCase() === 'expires' && Date.parse(attrValue) < Date.now()) expired = true;
      }
      const key = `${name};${cookiePath}`;
      if (expired) this.#cookies.delete(key);
      else this.#cookies.set(key, { name, value, path: cookiePath });
    }
  }

  header(requestPath) {
    const matching = [...this.#cookies.values()].filter(
      (c) => requestPath === c.path || requestPath.startsWith(c.path.endsWith('/') ? c.path : `${c.path}/`),
    );
    return matching.length ? matching.map((c) => `${c.name}=${c.value}`).join('; ') : undefined;
  }
}

/**
 * One HTTPS request that trusts the sandbox's CA. `json` sends a JSON body with its content type,
 * `form` a URL-encoded one; `token` adds the bearer token. Redirects are not followed.
 */
export function httpsRequest(ca, method, url, { token, json, form, body, headers = {}, jar } = {}) {
  const target = new URL(url);
  const allHeaders = { ...headers };
  let payload = body;
  if (json !== undefined) {
    payload = JSON.stringify(json);
    allHeaders['content-type'] ??= 'application/json';
  } else if (form !== undefined) {
    payload = new URLSearchParams(form).toString();
    allHeaders['content-type'] ??= 'application/x-www-form-urlencoded';
  }
  if (token) allHeaders.authorization = `Bearer ${token}`;
  const cookie = jar?.header(target.pathname);
  if (cookie) allHeaders.cookie = cookie;
  return new Promise((resolve, reject) => {
    const request = https.request(target, { method, headers: allHeaders, ca, agent: false }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('error', reject);
      response.on('end', () => {
        jar?.store(response.headers['set-cookie'], target.pathname);
        const body = Buffer.concat(chunks);
        const text = body.toString('utf8');
        resolve({
          status: response.statusCode,
          headers: response.headers,
          body,
          text,
          json: () => JSON.parse(text),
        });
      });
    });
    request.on('error', reject);
    if (payload !== undefined) request.write(payload);
    request.end();
  });
}

function pkcePair() {
  const verifier = randomBytes(32).toString('base64url');
  return { verifier, challenge: createHash('sha256').update(verifier).digest('base64url') };
}

function decodeJwt(token) {
  return JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString('utf8'));
}

/**
 * Signs in like the program does, by HTTP alone: authorization request with PKCE S256, the
 * sign-in form of the demo account, then the code exchange. Yields the token answer plus the
 * ID token's claims.
 */
export async function signIn(sandbox, username, options = {}) {
  const {
    password = sandbox.demoPassword,
    redirectUri = 'tarnwell-orvane://callback',
    audience = sandbox.serviceUrl,
    scope = 'openid profile email offline_access',
  } = options;
  const jar = new CookieJar();
  const { verifier, challenge } = pkcePair();
  const state = randomBytes(16).toString('base64url');
  const nonce = randomBytes(16).toString('base64url');
  const authorize = new URL(`${sandbox.issuer}/connect/authorize`);
  authorize.search = new URLSearchParams({
    response_type: 'code',
    client_id: 'orvane',
    redirect_uri: redirectUri,
    scope,
    state,
    nonce,
    code_challenge: challenge,
    code_challenge_method: 'S256',
    ...(audience ? { audience } : {}),
  }).toString();

  let url = authorize.href;
  let response = await httpsRequest(sandbox.ca, 'GET', url, { jar });
  for (let step = 0; step < 10; step += 1) {
    if (response.status >= 300 && response.status < 400) {
      const location = new URL(response.headers.location, url).href;
      if (location.startsWith(redirectUri)) {
        const answer = new URL(location).searchParams;
        if (answer.get('error')) throw new Error(`sign-in refused: ${answer.get('error')} ${answer.get('error_description') ?? ''}`);
        if (answer.get('state') !== state) throw new Error('sign-in answer carries another state');
        const tokens = await httpsRequest(sandbox.ca, 'POST', `${sandbox.issuer}/connect/token`, {
          form: {
            grant_type: 'authorization_code',
            code: answer.get('code'),
            redirect_uri: redirectUri,
            code_verifier: verifier,
            client_id: 'orvane',
            ...(audience ? { audience } : {}),
          },
        });
        if (tokens.status !== 200) throw new Error(`code exchange failed: ${tokens.status} ${tokens.text}`);
        const body = tokens.json();
        return { ...body, idTokenClaims: decodeJwt(body.id_token), nonce };
      }
      url = location;
      response = await httpsRequest(sandbox.ca, 'GET', url, { jar });
    } else if (response.status === 200 && new URL(url).pathname.includes('/interaction/')) {
      url = `${url}/login`;
      response = await httpsRequest(sandbox.ca, 'POST', url, { jar, form: { username, password } });
      if (response.status === 401) throw new Error(`sign-in of ${username} refused`);
    } else {
      throw new Error(`unexpected answer during sign-in at ${url}: ${response.status} ${response.text.slice(0, 300)}`);
    }
  }
  throw new Error('sign-in did not finish');
}

/**
 * The body of the publishing control: the release's bytes as base64, read here from `file`
 * (the sandbox reads no file a request names), served under the file's own name unless `name`.
 */
function releaseRequest({ file, content, name, ...rest }) {
  if ((file === undefined) === (content === undefined)) throw new Error('publishRelease needs either file or content');
  const bytes = file !== undefined ? fs.readFileSync(file) : Buffer.from(content);
  return {
    ...rest,
    contentBase64: bytes.toString('base64'),
    ...(name !== undefined || file !== undefined ? { name: name ?? path.basename(file) } : {}),
  };
}

function writeFixture(fixture) {
  if (fixture === undefined || typeof fixture === 'string') return fixture && path.resolve(fixture);
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'sandbox-fixture-')), 'fixture.json');
  fs.writeFileSync(file, JSON.stringify(fixture));
  return file;
}

function readFixture(fixture) {
  return typeof fixture === 'string' ? JSON.parse(fs.readFileSync(fixture, 'utf8')) : fixture;
}

/**
 * Starts a sandbox as a child process and resolves once it answers.
 *
 * options: port (0 = a free one), fixture (file path or object), accessTokenTtl, idTokenTtl,
 * refreshTokenTtl (seconds), testControls (default true), redirectOrigins, audiences, stateDir,
 * demoPassword, also443 ('off' by default here), logRequests, env.
 */
export async function startSandbox(options = {}) {
  const {
    port = 0,
    fixture,
    accessTokenTtl,
    idTokenTtl,
    refreshTokenTtl,
    testControls = true,
    redirectOrigins = [],
    audiences = [],
    stateDir,
    demoPassword = 'tarnwell',
    also443 = 'off',
    logRequests = false,
    env = {},
  } = options;
  // The sandbox also stops when this process ends without stopping it: its input pipe closes.
  const args = [
    '--enable-source-maps',
    path.join(sandboxDir, 'scripts', 'start.mjs'),
    '--port',
    String(port),
    '--also-443',
    also443,
    '--stop-when-stdin-closes',
  ];
  const fixtureFile = writeFixture(fixture);
  if (fixtureFile) args.push('--fixture', fixtureFile);
  if (accessTokenTtl) args.push('--access-token-ttl', String(accessTokenTtl));
  if (idTokenTtl) args.push('--id-token-ttl', String(idTokenTtl));
  if (refreshTokenTtl) args.push('--refresh-token-ttl', String(refreshTokenTtl));
  if (testControls) args.push('--test-controls');
  for (const origin of redirectOrigins) args.push('--redirect-origin', origin);
  for (const audience of audiences) args.push('--audience', audience);
  // Without stateDir, the folder the sandbox chooses itself: SANDBOX_STATE_DIR (from its own
  // folder, where it runs), else sandbox/.state.
  const stateFolder = stateDir
    ? path.resolve(stateDir)
    : path.resolve(sandboxDir, env.SANDBOX_STATE_DIR || process.env.SANDBOX_STATE_DIR || '.state');
  if (stateDir) args.push('--state-dir', stateFolder);
  if (logRequests) args.push('--log-requests');

  const child = spawn(process.execPath, args, {
    cwd: sandboxDir,
    env: { ...process.env, SANDBOX_DEMO_PASSWORD: demoPassword, ...env },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const killOnExit = () => child.kill('SIGKILL');
  process.once('exit', killOnExit);

  let stderr = '';
  let namedTokenFile;
  const tokenFileNamed = new Promise((resolve) => (namedTokenFile = resolve));
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
    if (logRequests) process.stderr.write(chunk);
    const match = CONTROL_TOKEN_FILE.exec(stderr);
    if (match) namedTokenFile(match[1]);
  });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));

  const serviceUrl = await new Promise((resolve, reject) => {
    let stdout = '';
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`sandbox did not get ready within 60 s:\n${stderr}`));
    }, 60_000);
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      const match = READY.exec(stdout);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    });
    exited.then(({ code, signal }) => {
      clearTimeout(timer);
      reject(new Error(`sandbox ended before it was ready (${code ?? signal}):\n${stderr}`));
    });
  });

  // The controls' token: its file is named on stderr before the ready line, but the two pipes
  // may be read in either order.
  const controlToken = testControls
    ? fs
        .readFileSync(
          await Promise.race([
            tokenFileNamed,
            exited.then(({ code, signal }) => Promise.reject(new Error(`sandbox ended before it named its control token (${code ?? signal}):\n${stderr}`))),
          ]),
          'utf8',
        )
        .trim()
    : undefined;

  const caFile = path.join(stateFolder, 'ca.pem');
  const ca = fs.readFileSync(caFile, 'utf8');
  const serverSpki = fs.readFileSync(path.join(path.dirname(caFile), 'server-spki.txt'), 'utf8').trim();
  const serverCertFile = path.join(path.dirname(caFile), 'server.pem');
  const issuer = `${serviceUrl}/sso`;

  /** One control request with the token; `allowed` lists error statuses that are answers too. */
  const control = async (method, controlPath, json, allowed = []) => {
    const response = await httpsRequest(ca, method, `${serviceUrl}/__sandbox${controlPath}`, {
      json,
      headers: { authorization: `Bearer ${controlToken}` },
    });
    if (response.status >= 300 && !allowed.includes(response.status)) {
      throw new Error(`sandbox control ${method} ${controlPath} failed: ${response.status} ${response.text}`);
    }
    return response.status === 204 || response.status >= 300 ? undefined : response.json();
  };

  const tileServiceRules = [];
  const sandbox = {
    serviceUrl,
    apiUrl: `${serviceUrl}/api/v1`,
    issuer,
    caFile,
    ca,
    /** For Chromium: --ignore-certificate-errors-spki-list=<serverSpki> trusts the sandbox's certificate. */
    serverSpki,
    /** The server certificate alone (no key), for clients that trust exactly this certificate. */
    serverCertFile,
    demoPassword,
    process: child,
    /**
     * Any test control, `path` under /__sandbox, with this start's token (which the sandbox
     * wrote, mode 0600, to control-token-<port> in its state folder).
     */
    control: (method, controlPath, json) => control(method, controlPath, json),
    /** The log the sandbox wrote so far. */
    stderr: () => stderr,
    /** Restores the start fixture, or loads the given one (file path or object). Also clears failure and answer rules. */
    reset: (nextFixture) => control('POST', '/reset', nextFixture === undefined ? {} : { fixture: readFixture(nextFixture) }),
    /** What the API recorded since the last reset: alarms, tag triggers, entries, lock changes, settings writes, requests. */
    recorded: () => control('GET', '/recorded'),
    /**
     * Makes the next matching request fail: { path, method?, status?, body?, delayMs?, drop?, times? }.
     * `path` is exact or ends with "*" for a prefix; `times` 0 keeps the rule until cleared.
     */
    failNext: (rule) => control('POST', '/failures', rule),
    /** Revokes the tokens of one user (by id), or of everybody: refreshes fail, access tokens get 401. */
    revokeTokens: (userId) => control('POST', '/revoke-tokens', userId === undefined ? {} : { userId }),
    clearFailures: () => control('DELETE', '/failures'),
    /**
     * Answers the next matching requests that the sandbox carries out (and records) with a
     * success status by a bare answer: { path, method?, status, body?, contentType?, times? },
     * `body` raw text (default empty), `contentType` default "application/json" (null: none).
     */
    answerNext: (rule) => control('POST', '/answers', rule),
    clearAnswers: () => control('DELETE', '/answers'),
    /**
     * Makes the map's tile service (styles, glyphs, sprites under /assets, tiles under /tiles)
     * answer `status` (default 503) until restoreTileService(); the API goes on answering.
     */
    failTileService: async ({ status = 503 } = {}) => {
      for (const prefix of ['/assets/*', '/tiles/*']) {
        const rule = await control('POST', '/failures', { path: prefix, status, times: 0 });
        tileServiceRules.push(rule.id);
      }
    },
    /** Ends what failTileService() started; other failure rules stay. */
    restoreTileService: async () => {
      // 404: a reset cleared the rule already.
      for (const id of tileServiceRules.splice(0)) await control('DELETE', `/failures/${id}`, undefined, [404]);
    },
    /** Closes an event and its journal (entry "CLOSED"); `userId` 0 or absent: nobody in particular. */
    closeEvent: (eventId, userId) => control('POST', `/events/${eventId}/close`, userId === undefined ? {} : { userId }),
    /** Aborts an event (entry "EVENT_ABORT"): by that participant, or through the API without one. */
    abortEvent: (eventId, userId) => control('POST', `/events/${eventId}/abort`, userId === undefined ? {} : { userId }),
    /** Renames an event (entry "NAME_CHANGED"). */
    renameEvent: (eventId, name, userId) =>
      control('POST', `/events/${eventId}/rename`, userId === undefined ? { name } : { name, userId }),
    /** The update endpoint the sandbox flavour of the program checks (with the sandbox on port 8443). */
    updateManifestUrl: `${serviceUrl}/tarnwell-orvane-desktop/update.json`,
    /**
     * Publishes a release on the update endpoint, signed by minisign with the release-signing key:
     * { version, file | content, name?, form?, notes?, pubDate?, status?, tamper?, otherPlatformOnly?, truncate? }.
     */
    publishRelease: (release) => control('POST', '/update-release', releaseRequest(release)),
    /** The update endpoint answers 204 (no update) again; a reset does this too. */
    unpublishRelease: () => control('DELETE', '/update-release'),
    /** A request against the sandbox; a path is taken relative to the service address. */
    request: (method, pathOrUrl, requestOptions) =>
      httpsRequest(ca, method, pathOrUrl.startsWith('https://') ? pathOrUrl : `${serviceUrl}${pathOrUrl}`, requestOptions),
    signIn: (username, signInOptions) => signIn(sandbox, username, signInOptions),
    stop: async () => {
      process.removeListener('exit', killOnExit);
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGTERM');
        const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
        await exited;
        clearTimeout(timer);
      }
    },
  };
  return sandbox;
}
