import assert from 'node:assert/strict';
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

  // The brand mark on the filled button: its lines in the button's text colour, which is light
  // on the light scheme's primary colour and dark on the dark scheme's.
  for (const colorScheme of ['light', 'dark']) {
    test(`draws the brand mark in the button's text colour (${colorScheme})`, async () => {
      const context = await flavour.browser.newContext({ colorScheme });
      try {
        const page = await context.newPage();
        await page.goto(`${flavour.ui.origin}/login`);
        const button = page.getByRole('button', { name: 'Mit Tarnwell anmelden' });
        await button.locator('mat-icon svg path').first().waitFor({ timeout: 20000 });
        const drawn = await button.evaluate((element) => ({
          text: getComputedStyle(element).color,
          background: getComputedStyle(element).backgroundColor,
          lines: [...element.querySelectorAll('mat-icon svg path')].map((path) => getComputedStyle(path).stroke),
        }));
        assert.ok(drawn.lines.length > 0);
        assert.deepEqual(new Set(drawn.lines), new Set([drawn.text]), JSON.stringify(drawn));
        assert.notEqual(drawn.text, drawn.background);
        // Light text in the light scheme, dark text in the dark scheme.
        const [red] = drawn.text.match(/\d+/g).map(Number);
        assert.equal(red > 128, colorScheme === 'light', JSON.stringify(drawn));
      } finally {
        await context.close();
      }
    });
  }
});
