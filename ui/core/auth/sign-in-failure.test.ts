import { HttpErrorResponse } from '@angular/common/http';
import { OAuthErrorEvent } from 'angular-oauth2-oidc';

import { classifySignInError, describeSignInError, loggableError, SignInFailure } from './sign-in-failure';

const answer = (status: number, error: unknown) => new HttpErrorResponse({ status, error });

describe('classifySignInError', () => {
  it.each<[string, string, unknown, SignInFailure]>([
    // The identity provider refuses the grant: the sign-in is over.
    ['refresh refused: invalid_grant', 'token_refresh_error', answer(400, { error: 'invalid_grant' }), 'sign-out'],
    ['refresh refused: invalid_client (401)', 'token_refresh_error', answer(401, { error: 'invalid_client' }), 'sign-out'],
    ['refresh refused: unauthorized_client', 'token_refresh_error', answer(400, { error: 'unauthorized_client' }), 'sign-out'],
    ['refresh refused: unsupported_grant_type', 'token_refresh_error', answer(400, { error: 'unsupported_grant_type' }), 'sign-out'],
    ['refresh refused, error as JSON text', 'token_refresh_error', answer(400, '{"error":"invalid_grant"}'), 'sign-out'],
    ['tokens of a sign-in failed their checks', 'token_validation_error', 'Wrong nonce', 'sign-out'],
    // No answer, a time-out or a server error: the tokens stay.
    ['refresh without an answer', 'token_refresh_error', new TypeError('Failed to fetch'), 'retry'],
    ['refresh without an answer (status 0)', 'token_refresh_error', answer(0, null), 'retry'],
    ['refresh answered 503', 'token_refresh_error', answer(503, 'Service Unavailable'), 'retry'],
    ['refresh answered 500 with an OAuth error', 'token_refresh_error', answer(500, { error: 'server_error' }), 'retry'],
    ['refresh timed out at a gateway', 'token_refresh_error', answer(504, ''), 'retry'],
    ['a 400 of a proxy, no OAuth error', 'token_refresh_error', answer(400, '<html>Bad Request</html>'), 'retry'],
    ['refresh answered 429', 'token_refresh_error', answer(429, { error: 'slow_down' }), 'retry'],
    ['discovery could not be loaded', 'discovery_document_load_error', new TypeError('Failed to fetch'), 'retry'],
    ['discovery was invalid', 'discovery_document_validation_error', null, 'retry'],
    ['key set could not be loaded', 'jwks_load_error', answer(502, ''), 'retry'],
    // A sign-in in progress failed before it stored anything.
    ['the identity provider answered with an error', 'code_error', {}, 'attempt-failed'],
    ['a callback of another sign-in', 'invalid_nonce_in_state', null, 'attempt-failed'],
    ['the code exchange failed', 'token_error', answer(400, { error: 'invalid_grant' }), 'attempt-failed'],
  ])('%s: %s', (_, type, reason, expected) => {
    expect(classifySignInError(new OAuthErrorEvent(type as OAuthErrorEvent['type'], reason as object))).toBe(expected);
  });
});

describe('what the console learns of a sign-in failure', () => {
  const secrets = ['n-secret', 'c-secret', 'eyJhbGciOi.eyJzdWIi.sig', 'challenge-secret'];

  it.each<[string, OAuthErrorEvent, string]>([
    [
      'a refused refresh',
      new OAuthErrorEvent('token_refresh_error', answer(400, { error: 'invalid_grant' })),
      'token_refresh_error (status 400, invalid_grant)',
    ],
    [
      'an error answer of the identity provider, with the state and code beside it',
      new OAuthErrorEvent('code_error', {}, { error: 'access_denied', error_description: 'Abgebrochen', state: 'n-secret', code: 'c-secret' }),
      'code_error (access_denied, Abgebrochen)',
    ],
    ['a failed ID token check', new OAuthErrorEvent('token_validation_error', 'Wrong nonce: n-secret' as unknown as object), 'token_validation_error (Wrong nonce)'],
    ['a failed exchange without an answer', new OAuthErrorEvent('token_error', new TypeError('Failed to fetch')), 'token_error'],
  ])('%s', (_, event, expected) => {
    expect(describeSignInError(event)).toBe(expected);
  });

  it.each([
    ['an error naming a sign-in address', new Error(`Not allowed to open url https://sso.example/connect/authorize?state=n-secret&code_challenge=challenge-secret`)],
    ['a text naming a sign-out address', `could not open https://sso.example/connect/logout?id_token_hint=eyJhbGciOi.eyJzdWIi.sig#x and tarnwell-orvane://callback?code=c-secret`],
  ])('keeps the address of %s but not its query', (_, error) => {
    const logged = loggableError(error);
    for (const secret of secrets) expect(logged).not.toContain(secret);
    expect(logged).toMatch(/https:\/\/sso\.example\/connect\/(authorize|logout)\?…/);
  });
});
