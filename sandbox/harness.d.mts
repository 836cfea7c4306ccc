import type { ChildProcess } from 'node:child_process';

export interface HttpAnswer {
  status: number;
  headers: Record<string, string | string[] | undefined>;
  /** The body as it came, for binary answers. */
  body: Buffer;
  text: string;
  json(): any;
}

export interface RequestOptions {
  token?: string;
  json?: unknown;
  form?: Record<string, string>;
  body?: string;
  headers?: Record<string, string>;
  jar?: CookieJar;
}

export declare class CookieJar {
  store(setCookieHeaders: string[] | undefined, requestPath: string): void;
  header(requestPath: string): string | undefined;
}

export declare function httpsRequest(ca: string, method: string, url: string, options?: RequestOptions): Promise<HttpAnswer>;

export interface TokenAnswer {
  access_token: string;
  refresh_token?: string;
  id_token: string;
  expires_in: number;
  scope: string;
  token_type: string;
  idTokenClaims: Record<string, unknown>;
  nonce: string;
}

export interface SignInOptions {
  password?: string;
  redirectUri?: string;
  /** Defaults to the service address; '' sends none. */
  audience?: string;
  scope?: string;
}

export interface FailureRule {
  path: string;
  method?: string;
  status?: number;
  body?: unknown;
  delayMs?: number;
  drop?: boolean;
  times?: number;
}

export interface Recorded {
  alarms: { id: number; receivedAt: string; userId: number; form: 'template' | 'resources'; organizationID: number; eventId: number | null; openedEvent: boolean; body: any }[];
  tagTriggers: { at: string; tagId: number; userId: number }[];
  entries: { at: string; userId: number; entry: any }[];
  lockChanges: { at: string; journalId: number; userId: number; action: 'gained' | 'released'; previousUserId: number }[];
  settingsWrites: { at: string; userId: number; settings: Record<string, unknown> }[];
  /** Every API request since the reset (the last 1000); tokens are never kept, only whether one was sent. */
  requests: { at: string; method: string; path: string; query: string; status: number; bearer: boolean; contentType: string }[];
}

export interface SandboxOptions {
  port?: number;
  /** A fixture file or a fixture object. */
  fixture?: string | object;
  accessTokenTtl?: number;
  idTokenTtl?: number;
  refreshTokenTtl?: number;
  testControls?: boolean;
  redirectOrigins?: string[];
  audiences?: string[];
  stateDir?: string;
  demoPassword?: string;
  also443?: 'auto' | 'on' | 'off';
  logRequests?: boolean;
  env?: Record<string, string>;
}

export interface Sandbox {
  serviceUrl: string;
  apiUrl: string;
  issuer: string;
  caFile: string;
  ca: string;
  /** For Chromium: --ignore-certificate-errors-spki-list=<serverSpki> trusts the sandbox's certificate. */
  serverSpki: string;
  /** The sandbox's server certificate (PEM, no key): what the program's web view may trust for localhost. */
  serverCertFile: string;
  demoPassword: string;
  process: ChildProcess;
  stderr(): string;
  reset(fixture?: string | object): Promise<void>;
  recorded(): Promise<Recorded>;
  failNext(rule: FailureRule): Promise<FailureRule & { id: number; hits: number }>;
  clearFailures(): Promise<void>;
  /** The map's tile service (everything under /assets and /tiles) answers `status` (default 503) until restored. */
  failTileService(options?: { status?: number }): Promise<void>;
  /** Removes the rules of failTileService(); other failure rules stay. */
  restoreTileService(): Promise<void>;
  /** Closes an event and its journal (entry "CLOSED"); the answer is the event as the API shows it. */
  closeEvent(eventId: number, userId?: number): Promise<unknown>;
  /** Aborts an event (entry "EVENT_ABORT"); without `userId`, or with 0, through the API. */
  abortEvent(eventId: number, userId?: number): Promise<unknown>;
  /** Renames an event (entry "NAME_CHANGED"). */
  renameEvent(eventId: number, name: string, userId?: number): Promise<unknown>;
  /** Revokes the tokens of one user (by id), or of everybody: refreshes fail, access tokens get 401. */
  revokeTokens(userId?: number): Promise<void>;
  request(method: string, pathOrUrl: string, options?: RequestOptions): Promise<HttpAnswer>;
  signIn(username: string, options?: SignInOptions): Promise<TokenAnswer>;
  stop(): Promise<void>;
}

export declare function signIn(sandbox: Sandbox, username: string, options?: SignInOptions): Promise<TokenAnswer>;
export declare function startSandbox(options?: SandboxOptions): Promise<Sandbox>;
