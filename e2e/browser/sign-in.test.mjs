import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { chromium } from 'playwright-core';
import { startSandbox } from '../../sandbox/harness.mjs';
import { serveUi } from '../lib/ui-server.mjs';

// The browser flavour on a development origin (http://localhost:4200), which the sandbox
// registers as a redirect origin; the build's identity provider is the sandbox on 8443.
describe('signing in with the browser flavour', () => {
  let sandbox;
  let ui;
  let browser;
  let profile;
  before(async () => {
    sandbox = await startSandbox({ port: 8443 });
    ui = await serveUi({ api: { url: sandbox.serviceUrl, ca: sandbox.ca } });
    profile = await fs.mkdtemp(path.join(os.tmpdir(), 'orvane-chromium-'));
    browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        `--ignore-certificate-errors-spki-list=${sandbox.serverSpki}`,
      ],
    });
  });
  after(async () => {
    await browser?.close();
    await ui?.stop();
    await sandbox?.stop();
    if (profile) await fs.rm(profile, { recursive: true, force: true });
  });

  test('signs in at the identity provider, reaches a signed-in screen and signs out', async () => {
    const page = await browser.newPage();
    await page.goto(`${ui.origin}/`);
    await page.waitForURL('**/login', { timeout: 20000 });
    await page.getByRole('button', { name: 'Mit Tarnwell anmelden' }).click();

    await page.waitForURL(`${sandbox.issuer}/**`, { timeout: 20000 });
    await page.locator('#username').fill('leitstelle');
    await page.locator('input[name="password"]').fill(sandbox.demoPassword);
    await page.getByRole('button', { name: 'Anmelden', exact: true }).click();

    await page.waitForURL((url) => url.origin === ui.origin && /^\/\d+/.test(url.pathname), { timeout: 30000 });
    await page.waitForFunction(() => localStorage.getItem('oidc.access_token') !== null, null, { timeout: 10000 });

    // The frame opens the account's organisation and changes the address to it.
    await page.waitForFunction(() => location.pathname === '/1/dashboard', null, { timeout: 20000 });
    await page.locator('avatar').click();
    await page.getByRole('menuitem', { name: 'Ausloggen' }).click();
    await page.waitForURL(`${sandbox.issuer}/**`, { timeout: 20000 });
    await page.getByRole('button', { name: 'Abmelden' }).click();
    await page.waitForURL(`${ui.origin}/login`, { timeout: 20000 });
    await page.waitForFunction(() => localStorage.getItem('oidc.access_token') === null, null, { timeout: 10000 });
  });
});
