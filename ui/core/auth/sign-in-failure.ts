import { OAuthErrorEvent } from 'angular-oauth2-oidc';

/**
 * What an error of the sign-in client means for the stored sign-in:
 * - `sign-out`: the identity provider has refused the grant, or the tokens of a sign-in
 *   failed their checks; the sign-in is over and its tokens go;
 * - `attempt-failed`: a sign-in in progress failed before it stored anything; an earlier
 *   sign-in, if any, stays, and the user goes back to the sign-in page;
 * - `retry`: the identity provider could not be reached or answered with a server error;
 *   the tokens stay and the work is tried again later.
 */
export type SignInFailure = 'sign-out' | 'attempt-failed' | 'retry';

/** The sign-in attempt's own failures: nothing of a stored sign-in was touched. */
const attemptErrors = new Set(['code_error', 'invalid_nonce_in_state', 'token_error']);

/** Statuses with which a token endpoint refuses a request for good (RFC 6749, 5.2). */
const refusalStatuses = new Set([400, 401]);

export function classifySignInError(event: OAuthErrorEvent): SignInFailure {
  if (event.type === 'token_refresh_error') return isGrantRefused(event.reason) ? 'sign-out' : 'retry';
  // The code exchange stores its tokens before it checks the ID token: they must not stay.
  if (event.type === 'token_validation_error') return 'sign-out';
  if (attemptErrors.has(event.type)) return 'attempt-failed';
  // Discovery, key set and anything else: no answer says anything about the grant.
  return 'retry';
}

/**
 * Whether the token endpoint has refused the grant: an answer of 400 or 401 that names an
 * OAuth error (invalid_grant, invalid_client, unauthorized_client, unsupported_grant_type…).
 * No answer at all, a time-out, a server error, or a 400 of some proxy without an OAuth error
 * says nothing about the grant.
 */
export function isGrantRefused(reason: unknown): boolean {
  if (typeof reason !== 'object' || reason === null) return false;
  const { status, error } = reason as { status?: unknown; error?: unknown };
  if (typeof status !== 'number' || !refusalStatuses.has(status)) return false;
  return typeof oauthErrorCode(error) === 'string';
}

/** The "error" member of a token endpoint's answer, which may arrive as parsed JSON or as text. */
function oauthErrorCode(body: unknown): string | undefined {
  let parsed = body;
  if (typeof body === 'string') {
    try {
      parsed = JSON.parse(body);
    } catch {
      return undefined;
    }
  }
  if (typeof parsed !== 'object' || parsed === null) return undefined;
  const code = (parsed as { error?: unknown }).error;
  return typeof code === 'string' && code !== '' ? code : undefined;
}

/**
 * Addresses in a text without their query and fragment: a sign-in or sign-out address carries
 * the state, the code challenge, a code or an ID token there, none of which belongs in a log.
 */
export function withoutAddressQueries(text: string): string {
  return text.replace(/\b([a-z][a-z0-9+.-]*:\/\/[^\s?#"'<>]*)[?#][^\s"'<>]*/gi, '$1?…');
}

/** An error for the console: its message, with no address query in it. */
export function loggableError(error: unknown): string {
  const text = error instanceof Error ? `${error.name}: ${error.message}` : typeof error === 'string' ? error : JSON.stringify(error);
  return withoutAddressQueries(text ?? String(error));
}

/**
 * An error event of the sign-in client for the console: its type and what the identity
 * provider said (status, OAuth error code and description), never the answer's parameters,
 * tokens or the request's addresses with their query.
 */
export function describeSignInError(event: OAuthErrorEvent): string {
  const details: string[] = [];
  const reason: unknown = event.reason;
  const answer = reason as { status?: unknown; error?: unknown } | null;
  if (typeof reason === 'object' && typeof answer?.status === 'number') {
    details.push(`status ${answer.status}`);
    const code = oauthErrorCode(answer.error);
    if (code !== undefined) details.push(code);
  } else if (typeof reason === 'string') {
    // The library's own texts name the offending value after a colon ("Wrong nonce: …").
    details.push(reason.split(':', 1)[0]);
  }
  const params = event.params as { error?: unknown; error_description?: unknown } | null | undefined;
  if (typeof params?.error === 'string') details.push(params.error);
  if (typeof params?.error_description === 'string') details.push(params.error_description);
  const text = details.length > 0 ? `${event.type} (${details.join(', ')})` : event.type;
  return withoutAddressQueries(text);
}
