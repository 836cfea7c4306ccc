/**
 * The identity provider answers a sign-in and a sign-out through a link that anyone can make
 * (a web page, a mail, the browser's history). An answer counts only while this program waits
 * for it: it started the step itself, a short while ago, and the answer carries the one-time
 * value it sent.
 */

/** How long a sign-in waits for its answer: the user signs in in the browser meanwhile. */
export const signInAnswerLifetimeMs = 10 * 60_000;
/** How long a sign-out waits for its answer. */
export const signOutAnswerLifetimeMs = 5 * 60_000;

/** A step started here that waits for the identity provider's answer. */
export interface AwaitedAnswer {
  /** The one-time value sent along, which the answer must carry back. */
  state: string;
  /** Milliseconds since 1970 after which no answer is taken any more. */
  expiresAt: number;
}

export function awaitedAnswerText(answer: AwaitedAnswer): string {
  return JSON.stringify(answer);
}

/** The stored step, or null when there is none, it is unreadable, or it has expired. */
export function readAwaitedAnswer(text: string | null, now: number): AwaitedAnswer | null {
  if (!text) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof parsed !== 'object' || parsed === null) return null;
  const { state, expiresAt } = parsed as Partial<AwaitedAnswer>;
  if (typeof state !== 'string' || state === '' || typeof expiresAt !== 'number') return null;
  return now < expiresAt ? { state, expiresAt } : null;
}

/** A fresh one-time value: 32 random bytes, base64url. */
export function oneTimeValue(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(32));
  return btoa(String.fromCharCode(...bytes))
    .replace(/\+/g, '-')
    .replace(/\//g, '_')
    .replace(/=+$/, '');
}

/** The query parameters of a sign-in answer (RFC 6749 4.1.2, RFC 9207); all go from the address once read. */
export const signInAnswerParameters = ['code', 'state', 'session_state', 'scope', 'iss', 'error', 'error_description', 'error_uri'];

/**
 * What to do with the sign-in answer in the page's address:
 * - `none`: the address carries none (an ordinary start);
 * - `ignored`: not the answer to a sign-in this program waits for; nothing changes;
 * - `refused`: the answer to the sign-in in progress, but it fails a check; the attempt ends;
 * - `accepted`: the sign-in client may complete the sign-in with it.
 */
export type SignInAnswerVerdict =
  | { kind: 'none' }
  | { kind: 'ignored' | 'refused'; reason: string }
  | { kind: 'accepted' };

export interface SignInAnswerCheck {
  /** The page's path and query string. */
  path: string;
  query: URLSearchParams;
  /** The sign-in this program started and still waits for, with the nonce it sent as state. */
  awaited: AwaitedAnswer | null;
  /** The issuer named by the discovery document. */
  issuer: string;
  /** Whether the identity provider said it names itself in every answer (RFC 9207). */
  issuerAlwaysNamed: boolean;
}

export function judgeSignInAnswer({ path, query, awaited, issuer, issuerAlwaysNamed }: SignInAnswerCheck): SignInAnswerVerdict {
  if (!['code', 'state', 'error'].some((name) => query.has(name))) return { kind: 'none' };
  if (path !== '/callback') return { kind: 'ignored', reason: 'it did not arrive at the callback address' };
  if (awaited === null) return { kind: 'ignored', reason: 'no sign-in started here waits for one' };
  // The library's state is the nonce, optionally followed by ";" and a state of the caller's.
  const nonce = (query.get('state') ?? '').split(';', 1)[0];
  if (nonce !== awaited.state) return { kind: 'ignored', reason: 'it answers another sign-in' };
  const named = query.get('iss');
  if (named === null ? issuerAlwaysNamed : named !== issuer) {
    return { kind: 'refused', reason: 'it comes from another identity provider' };
  }
  return { kind: 'accepted' };
}

/** Whether a sign-out answer carrying `state` is the one that the awaited sign-out asked for. */
export function isAwaitedSignOutAnswer(state: string | null, awaited: AwaitedAnswer | null): boolean {
  return state !== null && awaited !== null && state === awaited.state;
}
