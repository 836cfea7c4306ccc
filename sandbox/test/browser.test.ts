import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { after, describe, it } from 'node:test';
import { chromium } from 'playwright-core';
import { sandboxForThisFile } from './support.ts';

const chromiumPath = [process.env['CHROMIUM_PATH'], '/usr/bin/chromium', '/usr/bin/chromium-browser'].find((p) => p && fs.existsSync(p));

/** A stand-in for the user interface's origin: remembers which of its pages the browser was sent to. */
async function landingServer(): Promise<{ origin: string; visited: URL[] }> {
  const visited: URL[] = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://localhost');
    if (url.pathname !== '/favicon.ico') visited.push(url);
    res.setHeader('content-type', 'text/html');
    res.end('<!DOCTYPE html><title>Orvane</title><p>zurück im Programm</p>');
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  after(() => new Promise<void>((resolve) => server.close(() => resolve())));
  return { origin: `http://localhost:${(server.address() as AddressInfo).port}`, visited };
}

describe('sign-in and sign-out in a real browser', { skip: chromiumPath ? false : 'no Chromium installed (apt-get install chromium)' }, async () => {
  const sandbox = await sandboxForThisFile();
  const ui = await landingServer();
  const browser = await chromium.launch({
    executablePath: chromiumPath!,
    args: [`--ignore-certificate-errors-spki-list=${sandbox.serverSpki}`],
  });
  after(() => browser.close());
  const page = await browser.newPage();

  const verifier = randomBytes(32).toString('base64url');
  const authorize = `${sandbox.issuer}/connect/authorize?${new URLSearchParams({
    response_type: 'code',
    client_id: 'orvane',
    // A native client may use any port on http://localhost (RFC 8252), as the development server does.
    redirect_uri: `${ui.origin}/callback`,
    scope: 'openid profile email offline_access',
    state: 'browser-state',
    nonce: 'browser-nonce',
    code_challenge: createHash('sha256').update(verifier).digest('base64url'),
    code_challenge_method: 'S256',
    audience: sandbox.serviceUrl,
  })}`;

  it('signs in through the form and returns to the program with a code', async () => {
    await page.goto(authorize);
    await page.getByLabel('Benutzername').fill('finn');
    await page.getByLabel('Passwort').fill(sandbox.demoPassword);
    await page.getByRole('button', { name: 'Anmelden' }).click();
    await page.waitForURL(`${ui.origin}/callback?**`);

    const answer = new URL(page.url()).searchParams;
    assert.equal(answer.get('state'), 'browser-state');
    const tokens = await sandbox.request('POST', `${sandbox.issuer}/connect/token`, {
      form: { grant_type: 'authorization_code', code: answer.get('code')!, redirect_uri: `${ui.origin}/callback`, code_verifier: verifier, client_id: 'orvane' },
    });
    assert.equal(tokens.status, 200, tokens.text);
    const me = await sandbox.request('GET', '/api/v1/user', { token: tokens.json().access_token });
    assert.equal(me.json().name, 'Finn');
  });

  it('signs in again without the form while the session lasts', async () => {
    await page.goto(authorize);
    await page.waitForURL(`${ui.origin}/callback?**`);
    assert.ok(new URL(page.url()).searchParams.get('code'));
  });

  it('signs out after confirmation and asks for the account on the next sign-in', async () => {
    await page.goto(`${sandbox.issuer}/connect/logout?${new URLSearchParams({ post_logout_redirect_uri: `${ui.origin}/logout`, client_id: 'orvane' })}`);
    await page.getByRole('button', { name: 'Abmelden' }).click();
    await page.waitForURL(`${ui.origin}/logout`);
    assert.deepEqual(
      ui.visited.map((u) => u.pathname),
      ['/callback', '/callback', '/logout'],
    );

    await page.goto(authorize);
    await page.getByLabel('Benutzername').waitFor();
    assert.match(page.url(), /\/sso\/interaction\//);
  });
});
