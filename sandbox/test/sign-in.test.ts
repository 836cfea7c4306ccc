import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { describe, it } from 'node:test';
import { createLocalJWKSet, jwtVerify, decodeJwt } from 'jose';
import { CookieJar, httpsRequest, type HttpAnswer, type Sandbox } from '../harness.mjs';
import { sandboxForThisFile } from './support.ts';

const APP_CALLBACK = 'tarnwell-orvane://callback';

function pkce() {
  const verifier = randomBytes(32).toString('base64url');
  return { verifier, challenge: createHash('sha256').update(verifier).digest('base64url') };
}

function authorizeUrl(sandbox: Sandbox, params: Record<string, string>): string {
  const url = new URL(`${sandbox.issuer}/connect/authorize`);
  url.search = new URLSearchParams({
    response_type: 'code',
    client_id: 'orvane',
    redirect_uri: APP_CALLBACK,
    scope: 'openid profile email offline_access',
    state: 'state-1',
    nonce: 'nonce-1',
    code_challenge_method: 'S256',
    audience: sandbox.serviceUrl,
    ...params,
  }).toString();
  return url.href;
}

/** Follows redirects inside the sandbox; stops at a page or at a redirect to the program. */
async function follow(sandbox: Sandbox, jar: CookieJar, url: string, first: HttpAnswer): Promise<{ url: string; answer: HttpAnswer }> {
  let answer = first;
  while (answer.status >= 300 && answer.status < 400) {
    const location = new URL(String(answer.headers.location), url).href;
    if (!location.startsWith(sandbox.serviceUrl)) return { url: location, answer };
    url = location;
    answer = await httpsRequest(sandbox.ca, 'GET', url, { jar });
  }
  return { url, answer };
}

function hiddenInputs(html: string): Record<string, string> {
  return Object.fromEntries([...html.matchAll(/<input type="hidden" name="([^"]+)" value="([^"]*)"/g)].map((m) => [m[1]!, m[2]!]));
}

describe('sign-in with the authorization code flow and PKCE', async () => {
  const sandbox = await sandboxForThisFile({ redirectOrigins: ['https://localhost:4443'] });
  const jar = new CookieJar();
  const { verifier, challenge } = pkce();
  let code = '';
  let refreshToken = '';
  const refresh = (token: string) =>
    sandbox.request('POST', `${sandbox.issuer}/connect/token`, {
      form: { grant_type: 'refresh_token', refresh_token: token, scope: 'openid profile email offline_access', client_id: 'orvane', audience: sandbox.serviceUrl },
    });
  let discovery: Record<string, any> = {};

  it('publishes a discovery document whose endpoints all begin with the issuer', async () => {
    const answer = await sandbox.request('GET', `${sandbox.issuer}/.well-known/openid-configuration`);
    assert.equal(answer.status, 200);
    discovery = answer.json();
    assert.equal(discovery.issuer, sandbox.issuer);
    assert.equal(discovery.end_session_endpoint, `${sandbox.issuer}/connect/logout`);
    assert.deepEqual(discovery.code_challenge_methods_supported, ['S256']);
    for (const key of ['authorization_endpoint', 'token_endpoint', 'jwks_uri', 'userinfo_endpoint', 'end_session_endpoint']) {
      assert.ok(String(discovery[key]).startsWith(`${sandbox.issuer}/`), `${key} = ${discovery[key]}`);
    }
  });

  it('shows the sign-in page with the demo accounts and refuses a wrong password', async () => {
    const start = authorizeUrl(sandbox, { code_challenge: challenge });
    const { url, answer } = await follow(sandbox, jar, start, await httpsRequest(sandbox.ca, 'GET', start, { jar }));
    assert.equal(answer.status, 200);
    assert.match(url, /\/sso\/interaction\/[^/]+$/);
    for (const username of ['ella', 'finn', 'greta', 'hugo']) assert.ok(answer.text.includes(username), username);
    assert.ok(!answer.text.includes(sandbox.demoPassword), 'the page does not show the password');

    const refused = await httpsRequest(sandbox.ca, 'POST', `${url}/login`, { jar, form: { username: 'ella', password: 'falsch' } });
    assert.equal(refused.status, 401);
    assert.ok(refused.text.includes('Benutzername oder Passwort ist falsch.'));

    const accepted = await httpsRequest(sandbox.ca, 'POST', `${url}/login`, { jar, form: { username: 'ELLA', password: sandbox.demoPassword } });
    const end = await follow(sandbox, jar, `${url}/login`, accepted);
    assert.ok(end.url.startsWith(`${APP_CALLBACK}?`), end.url);
    const answerParams = new URL(end.url).searchParams;
    assert.equal(answerParams.get('state'), 'state-1');
    // RFC 9207: the answer names who gave it, so that the program can tell a mixed-up answer.
    assert.equal(answerParams.get('iss'), sandbox.issuer);
    code = answerParams.get('code') ?? '';
    assert.notEqual(code, '');
  });

  it('exchanges the code only with the right verifier and issues tokens for the asked audience', async () => {
    const exchange = (codeVerifier: string) =>
      sandbox.request('POST', `${sandbox.issuer}/connect/token`, {
        form: { grant_type: 'authorization_code', code, redirect_uri: APP_CALLBACK, code_verifier: codeVerifier, client_id: 'orvane', audience: sandbox.serviceUrl },
      });
    const wrong = await exchange(pkce().verifier);
    assert.equal(wrong.status, 400);
    assert.equal(wrong.json().error, 'invalid_grant');

    const answer = await exchange(verifier);
    assert.equal(answer.status, 200, answer.text);
    const tokens = answer.json();
    assert.deepEqual(tokens.scope.split(' ').sort(), ['email', 'offline_access', 'openid', 'profile']);
    assert.ok(tokens.refresh_token);
    refreshToken = tokens.refresh_token;

    const keys = createLocalJWKSet((await sandbox.request('GET', discovery.jwks_uri)).json());
    const { payload: idToken } = await jwtVerify(tokens.id_token, keys, { issuer: sandbox.issuer, audience: 'orvane' });
    assert.equal(idToken['nonce'], 'nonce-1');
    assert.equal(idToken.sub, '1');
    assert.equal(idToken['email'], 'ella@example.test');

    const { payload: accessToken } = await jwtVerify(tokens.access_token, keys, { issuer: sandbox.issuer, typ: 'at+jwt' });
    assert.equal(accessToken.aud, sandbox.serviceUrl);
    const me = await sandbox.request('GET', '/api/v1/user', { token: tokens.access_token });
    assert.equal(me.status, 200);
    assert.equal(me.json().id, 1);
  });

  it('refreshes with the refresh token, which is replaced by a new one', async () => {
    const answer = await refresh(refreshToken);
    assert.equal(answer.status, 200, answer.text);
    const tokens = answer.json();
    assert.equal(decodeJwt(tokens.access_token).aud, sandbox.serviceUrl);
    assert.equal(decodeJwt(tokens.id_token).aud, 'orvane');
    assert.equal((await sandbox.request('GET', '/api/v1/user', { token: tokens.access_token })).status, 200);
    assert.notEqual(tokens.refresh_token, refreshToken);
    assert.equal((await refresh(refreshToken)).status, 400, 'the used refresh token is spent');
    refreshToken = tokens.refresh_token;
  });

  it('treats a second exchange of the same code as replay and revokes what the code gave', async () => {
    const again = await sandbox.request('POST', `${sandbox.issuer}/connect/token`, {
      form: { grant_type: 'authorization_code', code, redirect_uri: APP_CALLBACK, code_verifier: verifier, client_id: 'orvane' },
    });
    assert.equal(again.status, 400);
    assert.equal((await refresh(refreshToken)).status, 400);
    const codeExchanges = (await sandbox.recorded()).tokenRequests.filter((r) => r.grantType === 'authorization_code');
    assert.deepEqual(
      codeExchanges.map((r) => r.granted),
      [false, true, false],
      'the wrong verifier, the exchange and the replay are each recorded',
    );
  });

  it('records a refresh token revoked by the program, which then refreshes no more', async () => {
    const tokens = await sandbox.signIn('ella');
    const refreshToken = tokens.refresh_token;
    assert.ok(refreshToken, 'the sign-in grants a refresh token');
    const before = (await sandbox.recorded()).revocations.length;
    const revocation = await sandbox.request('POST', `${sandbox.issuer}/connect/revocation`, {
      form: { token: refreshToken, token_type_hint: 'refresh_token', client_id: 'orvane' },
    });
    assert.equal(revocation.status, 200, revocation.text);
    const { revocations } = await sandbox.recorded();
    assert.deepEqual(
      revocations.slice(before).map((r) => r.userId),
      [Number(tokens.idTokenClaims.sub)],
    );
    assert.equal((await refresh(refreshToken)).status, 400);
  });

  it('ends the session at /connect/logout and returns to the registered address', async () => {
    const logout = `${sandbox.issuer}/connect/logout?${new URLSearchParams({ post_logout_redirect_uri: 'tarnwell-orvane://logout', client_id: 'orvane', state: 'sign-out-1' })}`;
    const confirm = await httpsRequest(sandbox.ca, 'GET', logout, { jar });
    assert.equal(confirm.status, 200);
    const action = /<form[^>]*action="([^"]+)"/.exec(confirm.text)?.[1];
    assert.ok(action);
    const done = await httpsRequest(sandbox.ca, 'POST', new URL(action, logout).href, { jar, form: { ...hiddenInputs(confirm.text), logout: 'yes' } });
    assert.equal(done.status, 303);
    // The state comes back, so that the program accepts only the answer to its own sign-out.
    assert.equal(done.headers.location, 'tarnwell-orvane://logout?state=sign-out-1');

    const start = authorizeUrl(sandbox, { code_challenge: challenge });
    const { url } = await follow(sandbox, jar, start, await httpsRequest(sandbox.ca, 'GET', start, { jar }));
    assert.match(url, /\/interaction\//, 'after sign-out the next sign-in asks for the account again');

    const foreign = await sandbox.request(
      'GET',
      `${sandbox.issuer}/connect/logout?${new URLSearchParams({ post_logout_redirect_uri: 'https://elsewhere.example/logout', client_id: 'orvane' })}`,
    );
    assert.equal(foreign.status, 400);
    assert.equal(foreign.headers.location, undefined);
  });

  it('accepts the registered redirect addresses only', async () => {
    const cases: [string, boolean][] = [
      [APP_CALLBACK, true],
      ['http://localhost:4200/callback', true],
      ['https://localhost:4200/callback', true],
      ['https://localhost:4443/callback', true],
      ['https://localhost:4444/callback', false],
      ['https://elsewhere.example/callback', false],
      ['tarnwell-orvane://other', false],
    ];
    for (const [redirectUri, accepted] of cases) {
      const answer = await sandbox.request('GET', authorizeUrl(sandbox, { redirect_uri: redirectUri, code_challenge: challenge }));
      if (accepted) {
        assert.equal(answer.status, 303, redirectUri);
        assert.match(String(answer.headers.location), /\/interaction\//, redirectUri);
      } else {
        assert.equal(answer.status, 400, redirectUri);
        assert.equal(answer.headers.location, undefined, redirectUri);
      }
    }
  });

  it('answers faulty requests at the redirect address with an error', async () => {
    const cases: [string, Record<string, string>, string][] = [
      ['no PKCE challenge', {}, 'invalid_request'],
      ['plain PKCE', { code_challenge: challenge, code_challenge_method: 'plain' }, 'invalid_request'],
      ['unknown audience', { code_challenge: challenge, audience: 'https://elsewhere.example' }, 'invalid_target'],
    ];
    for (const [label, params, error] of cases) {
      const answer = await sandbox.request('GET', authorizeUrl(sandbox, params));
      const location = new URL(String(answer.headers.location));
      assert.ok(location.href.startsWith(APP_CALLBACK), label);
      assert.equal(location.searchParams.get('error'), error, label);
    }
  });

  it('reports a cancelled sign-in to the program as access_denied', async () => {
    const cancelJar = new CookieJar();
    const start = authorizeUrl(sandbox, { code_challenge: challenge });
    const { url } = await follow(sandbox, cancelJar, start, await httpsRequest(sandbox.ca, 'GET', start, { jar: cancelJar }));
    const cancelled = await httpsRequest(sandbox.ca, 'POST', `${url}/abort`, { jar: cancelJar });
    const end = await follow(sandbox, cancelJar, `${url}/abort`, cancelled);
    assert.equal(new URL(end.url).searchParams.get('error'), 'access_denied');
  });
});

describe('token lifetimes', async () => {
  const sandbox = await sandboxForThisFile({ accessTokenTtl: 2 });

  it('refuses an expired access token until the program refreshes', async () => {
    const tokens = await sandbox.signIn('ella');
    assert.equal(tokens.expires_in, 2);
    await new Promise((resolve) => setTimeout(resolve, 3100));
    const expired = await sandbox.request('GET', '/api/v1/user', { token: tokens.access_token });
    assert.equal(expired.status, 401);
    assert.match(String(expired.headers['www-authenticate']), /invalid_token/);

    const refreshed = await sandbox.request('POST', `${sandbox.issuer}/connect/token`, {
      form: { grant_type: 'refresh_token', refresh_token: tokens.refresh_token!, client_id: 'orvane' },
    });
    assert.equal(refreshed.status, 200);
    assert.equal((await sandbox.request('GET', '/api/v1/user', { token: refreshed.json().access_token })).status, 200);
  });
});
