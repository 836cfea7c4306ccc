import { HttpErrorResponse } from '@angular/common/http';
import { OAuthErrorEvent } from 'angular-oauth2-oidc';

import { classifySignInError, SignInFailure } from './sign-in-failure';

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
