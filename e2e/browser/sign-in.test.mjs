import { describe, test } from 'node:test';
import { browserFlavourSuite, signInInBrowser } from '../lib/browser-flavour.mjs';

// The browser flavour on a development origin (http://localhost:4200), which the sandbox
// registers as a redirect origin; the build's identity provider is the sandbox on 8443.
describe('signing in with the browser flavour', () => {
  const flavour = browserFlavourSuite();

  test('signs in at the identity provider, reaches a signed-in screen and signs out', async () => {
    const page = await flavour.browser.newPage();
    await signInInBrowser(page, { ui: flavour.ui, sandbox: flavour.sandbox, account: 'leitstelle' });

    // The frame opens the account's organisation and changes the address to it.
    await page.waitForFunction(() => location.pathname === '/1/dashboard', null, { timeout: 20000 });
    await page.locator('avatar').click();
    await page.getByRole('menuitem', { name: 'Ausloggen' }).click();
    await page.waitForURL(`${flavour.sandbox.issuer}/**`, { timeout: 20000 });
    await page.getByRole('button', { name: 'Abmelden' }).click();
    await page.waitForURL(`${flavour.ui.origin}/login`, { timeout: 20000 });
    await page.waitForFunction(() => localStorage.getItem('oidc.access_token') === null, null, { timeout: 10000 });
  });
});
