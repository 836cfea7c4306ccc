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

/** A bare answer to requests that the sandbox carries out: the write is done, only its answer changes. */
export interface AnswerRule {
  path: string;
  method?: string;
  /** 200 to 299. */
  status: number;
  /** Raw text, sent as it is; default empty (and a 204 has none). */
  body?: string;
  /** Default "application/json"; null sends no content type. */
  contentType?: string | null;
  times?: number;
}

export interface Recorded {
  alarms: { id: number; receivedAt: string; userId: number; form: 'template' | 'resources'; organizationID: number; eventId: number | null; openedEvent: boolean; body: any }[];
  tagTriggers: { at: string; tagId: number; userId: number }[];
  entries: { at: string; userId: number; entry: any }[];
  lockChanges: { at: string; journalId: number; userId: number; action: 'gained' | 'released'; previousUserId: number }[];
  settingsWrites: { at: string; userId: number; settings: Record<string, unknown> }[];
  /**
   * Every request to the API and the update endpoint (/tarnwell-orvane-desktop/…) since the reset
   * (the last 1000); tokens are never kept, only whether one was sent.
   */
  requests: { at: string; method: string; path: string; query: string; status: number; bearer: boolean; contentType: string }[];
  /** Every request that reached the identity provider's token endpoint (the last 1000); codes and tokens are never kept. */
  tokenRequests: { at: string; grantType: string; granted: boolean }[];
  /** Every grant ended through the identity provider's revocation endpoint, by the user it belonged to. */
  revocations: { at: string; userId: number }[];
}

/** A release for the update endpoint. Give exactly one of `file` and `content`. */
export interface ReleaseOptions {
  /** The manifest's "version", as published (for example "2.5.3" or "v2.5.3"). */
  version: string;
  /**
   * The version that the signature's trusted comment names ("tarnwell-orvane <version> <name>");
   * the manifest's version unless a test signs a release as another one.
   */
  signedVersion?: string;
  /** The release file to serve (a program file, a ZIP, a Debian package): the harness reads it and sends its bytes. */
  file?: string;
  /** Or the release's bytes inline. */
  content?: string | Uint8Array;
  /** The served file's name; the file's own name, or "tarnwell-orvane" for inline bytes. */
  name?: string;
  /** "static" (default): the entry "linux-x86_64" under "platforms"; "dynamic": top-level "url" and "signature". */
  form?: 'static' | 'dynamic';
  /** The manifest's "notes". */
  notes?: string;
  /** The manifest's "pub_date", published as given (also when it is no RFC 3339 time). */
  pubDate?: string;
  /** The manifest's answer status (default 200): 204 without a manifest, 300 and above with an error record. */
  status?: number;
  /** Serves the file with one byte changed after signing, so that its signature fails. */
  tamper?: boolean;
  /** Static form with only a "windows-x86_64" entry. */
  otherPlatformOnly?: boolean;
  /** Announces the whole Content-Length but ends the body halfway. */
  truncate?: boolean;
}

/** What publishRelease() put on the update endpoint. */
export interface PublishedRelease {
  manifestUrl: string;
  /** Where the release file is served: <service address>/tarnwell-orvane-desktop/releases/<version>/<name>. */
  url: string;
  name: string;
  /** Bytes of the release as signed. */
  size: number;
  /** The manifest as served with a 2xx status. */
  manifest: Record<string, unknown>;
  /** The manifest's "signature": base64 of the minisign signature file's text. */
  signature: string;
  /** The public half of the key that signed it (minisign.pub). */
  publicKeyFile: string;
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
  /**
   * Any test control (`controlPath` under /__sandbox) with this start's token; rejects on an
   * error answer. The harness methods below are made of it.
   */
  control(method: string, controlPath: string, json?: unknown): Promise<any>;
  stderr(): string;
  /** Loads the start fixture or the given one; also clears failure and answer rules, recordings and a published release. */
  reset(fixture?: string | object): Promise<void>;
  recorded(): Promise<Recorded>;
  failNext(rule: FailureRule): Promise<FailureRule & { id: number; hits: number }>;
  clearFailures(): Promise<void>;
  /** The next matching requests that succeed get the bare answer of the rule; a reset clears it too. */
  answerNext(rule: AnswerRule): Promise<AnswerRule & { id: number; hits: number }>;
  clearAnswers(): Promise<void>;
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
  /** The update endpoint: 204 (no update) unless a release is published. */
  updateManifestUrl: string;
  /** Publishes a signed release on the update endpoint, replacing any earlier one. */
  publishRelease(release: ReleaseOptions): Promise<PublishedRelease>;
  /** Takes the release down: the update endpoint answers 204 again (reset() does this too). */
  unpublishRelease(): Promise<void>;
  request(method: string, pathOrUrl: string, options?: RequestOptions): Promise<HttpAnswer>;
  signIn(username: string, options?: SignInOptions): Promise<TokenAnswer>;
  stop(): Promise<void>;
}

export declare function signIn(sandbox: Sandbox, username: string, options?: SignInOptions): Promise<TokenAnswer>;
export declare function startSandbox(options?: SandboxOptions): Promise<Sandbox>;
