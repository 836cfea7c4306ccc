import { parseArgs } from 'node:util';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

/** Folder of the sandbox package (the parent of src/). */
export const sandboxRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

export type Also443 = 'auto' | 'on' | 'off';

export interface Settings {
  /** Port of the main listener on the loopback addresses; 0 picks a free one. */
  port: number;
  /** The service address ("baseURL"), without trailing slash. Derived from the port when not given. */
  serviceUrl: string | undefined;
  /** Issuer of the identity provider. Derived from the service address when not given. */
  issuer: string | undefined;
  fixture: string;
  stateDir: string;
  accessTokenTtl: number;
  idTokenTtl: number;
  refreshTokenTtl: number;
  /** Web origins whose "/callback" and "/logout" are registered redirect URIs of the client. */
  redirectOrigins: string[];
  /** Audiences accepted besides the service address. */
  extraAudiences: string[];
  testControls: boolean;
  also443: Also443;
  /** The password of every demo account. */
  demoPassword: string;
  logRequests: boolean;
  /** Stop when standard input closes, so that a sandbox never outlives the test run that started it. */
  stopWhenInputCloses: boolean;
  /** Create what is missing in the state folder (CA, certificate, keys), print the CA file's path and exit. */
  prepareStateOnly: boolean;
}

export const defaultRedirectOrigins = ['http://localhost:4200', 'https://localhost:4200'];

const DEFAULT_DEMO_PASSWORD = 'tarnwell';

const options = {
  port: { type: 'string', env: 'SANDBOX_PORT' },
  'service-url': { type: 'string', env: 'SANDBOX_SERVICE_URL' },
  issuer: { type: 'string', env: 'SANDBOX_ISSUER' },
  fixture: { type: 'string', env: 'SANDBOX_FIXTURE' },
  'state-dir': { type: 'string', env: 'SANDBOX_STATE_DIR' },
  'access-token-ttl': { type: 'string', env: 'SANDBOX_ACCESS_TOKEN_TTL' },
  'id-token-ttl': { type: 'string', env: 'SANDBOX_ID_TOKEN_TTL' },
  'refresh-token-ttl': { type: 'string', env: 'SANDBOX_REFRESH_TOKEN_TTL' },
  'redirect-origin': { type: 'string', multiple: true, env: 'SANDBOX_REDIRECT_ORIGINS' },
  audience: { type: 'string', multiple: true, env: 'SANDBOX_AUDIENCES' },
  'test-controls': { type: 'boolean', env: 'SANDBOX_TEST_CONTROLS' },
  'also-443': { type: 'string', env: 'SANDBOX_ALSO_443' },
  'demo-password': { type: 'string', env: 'SANDBOX_DEMO_PASSWORD' },
  'log-requests': { type: 'boolean', env: 'SANDBOX_LOG_REQUESTS' },
  'stop-when-stdin-closes': { type: 'boolean', env: 'SANDBOX_STOP_WHEN_STDIN_CLOSES' },
  'prepare-state': { type: 'boolean', env: 'SANDBOX_PREPARE_STATE' },
} as const;

type OptionName = keyof typeof options;

export class SettingsError extends Error {}

function positiveInteger(name: string, text: string | undefined, fallback: number, allowZero = false): number {
  if (text === undefined || text === '') return fallback;
  if (!/^\d+$/.test(text)) throw new SettingsError(`--${name} must be a whole number, got "${text}"`);
  const value = Number(text);
  if (!allowZero && value === 0) throw new SettingsError(`--${name} must be greater than 0`);
  return value;
}

function httpsOrigin(name: string, text: string): string {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    throw new SettingsError(`--${name} must be an absolute address, got "${text}"`);
  }
  if (url.protocol !== 'https:' && url.protocol !== 'http:') {
    throw new SettingsError(`--${name} must be an http or https address, got "${text}"`);
  }
  return url.origin;
}

function list(values: string[] | undefined): string[] {
  return (values ?? []).flatMap((v) => v.split(',')).map((v) => v.trim()).filter((v) => v !== '');
}

function flagOrEnv(
  values: Record<string, unknown>,
  env: NodeJS.ProcessEnv,
  name: OptionName,
): unknown {
  if (values[name] !== undefined) return values[name];
  const option = options[name];
  const raw = env[option.env];
  if (raw === undefined || raw === '') return undefined;
  if (option.type === 'boolean') return raw === '1' || raw.toLowerCase() === 'true';
  if ('multiple' in option && option.multiple) return [raw];
  return raw;
}

/** Reads the settings from command-line flags, falling back to environment variables, then to defaults. */
export function readSettings(argv: string[], env: NodeJS.ProcessEnv): Settings {
  const parseOptions = Object.fromEntries(
    Object.entries(options).map(([name, o]) => [name, { type: o.type, ...('multiple' in o ? { multiple: o.multiple } : {}) }]),
  ) as Record<OptionName, { type: 'string' | 'boolean'; multiple?: boolean }>;
  let values: Record<string, unknown>;
  try {
    ({ values } = parseArgs({ args: argv, options: parseOptions, strict: true, allowPositionals: false }));
  } catch (error) {
    throw new SettingsError((error as Error).message);
  }
  const get = (name: OptionName) => flagOrEnv(values, env, name);

  const also443 = (get('also-443') as string | undefined) ?? 'auto';
  if (!['auto', 'on', 'off'].includes(also443)) {
    throw new SettingsError(`--also-443 must be auto, on or off, got "${also443}"`);
  }
  const serviceUrl = get('service-url') as string | undefined;
  const issuer = get('issuer') as string | undefined;
  const demoPassword = (get('demo-password') as string | undefined) ?? DEFAULT_DEMO_PASSWORD;
  if (demoPassword.length === 0) throw new SettingsError('--demo-password must not be empty');

  return {
    port: positiveInteger('port', get('port') as string | undefined, 8443, true),
    serviceUrl: serviceUrl === undefined ? undefined : httpsOrigin('service-url', serviceUrl),
    issuer: issuer === undefined ? undefined : issuer.replace(/\/+$/, ''),
    fixture: path.resolve((get('fixture') as string | undefined) ?? path.join(sandboxRoot, 'fixtures', 'demo.json')),
    stateDir: path.resolve((get('state-dir') as string | undefined) ?? path.join(sandboxRoot, '.state')),
    accessTokenTtl: positiveInteger('access-token-ttl', get('access-token-ttl') as string | undefined, 600),
    idTokenTtl: positiveInteger('id-token-ttl', get('id-token-ttl') as string | undefined, 3600),
    refreshTokenTtl: positiveInteger('refresh-token-ttl', get('refresh-token-ttl') as string | undefined, 14 * 24 * 3600),
    redirectOrigins: [
      ...new Set([...defaultRedirectOrigins, ...list(get('redirect-origin') as string[] | undefined).map((o) => httpsOrigin('redirect-origin', o))]),
    ],
    extraAudiences: list(get('audience') as string[] | undefined),
    testControls: (get('test-controls') as boolean | undefined) ?? false,
    also443: also443 as Also443,
    demoPassword,
    logRequests: (get('log-requests') as boolean | undefined) ?? false,
    stopWhenInputCloses: (get('stop-when-stdin-closes') as boolean | undefined) ?? false,
    prepareStateOnly: (get('prepare-state') as boolean | undefined) ?? false,
  };
}

/** The addresses that follow from the settings once the port is known. */
export interface Addresses {
  serviceUrl: string;
  issuer: string;
  issuerPath: string;
  audiences: string[];
}

export function resolveAddresses(settings: Settings, port: number): Addresses {
  const serviceUrl = settings.serviceUrl ?? `https://localhost:${port}`;
  const issuer = settings.issuer ?? `${serviceUrl}/sso`;
  const issuerUrl = new URL(issuer);
  const issuerPath = issuerUrl.pathname.replace(/\/+$/, '');
  if (issuerPath === '' || issuerPath === '/api' || issuerPath.startsWith('/api/') || issuerPath.startsWith('/__sandbox')) {
    throw new SettingsError(`the issuer needs a path of its own beside /api, got "${issuer}"`);
  }
  return {
    serviceUrl,
    issuer,
    issuerPath,
    audiences: [...new Set([serviceUrl, ...settings.extraAudiences])],
  };
}
