import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { seriousViolationsInBrowser } from '../lib/axe.mjs';
import { browserFlavourSuite, signInInBrowser } from '../lib/browser-flavour.mjs';

// The units in the browser flavour, against the sandbox's demo data.
describe('units in the browser flavour', () => {
  const flavour = browserFlavourSuite();

  test('shows the units on the map, zooms into a count to the marker of the Mitte group, and lists every unit', async () => {
    const page = await flavour.browser.newPage();
    await signInInBrowser(page, { ui: flavour.ui, sandbox: flavour.sandbox, account: 'leitstelle' });
    await page.goto(`${flavour.ui.origin}/1/units`);

    // Fitted to all units, the renderer merges the Mitte group and Kommandowagen into a count of
    // 2 (the group counts as one); a click on it zooms in until the group stands on its own.
    const screen = page.locator('app-units');
    await screen.locator('button.count', { hasText: '2' }).click({ timeout: 30000 });
    const mitte = screen.locator('app-unit-marker', { hasText: 'HLF 20 Mitte' });
    await mitte.waitFor({ timeout: 30000 });
    assert.deepEqual(await mitte.locator('.box > span').allTextContents(), ['HLF 20 Mitte', 'DLK 23/12 Mitte', 'ELW 1 Mitte']);
    const groupedIn = await page.evaluate(() => performance.getEntriesByName('unit-data', 'measure').map((entry) => entry.detail?.groupedIn));
    assert.deepEqual(groupedIn, ['worker'], 'the units grouped away from the main thread');
    assert.deepEqual(await seriousViolationsInBrowser(page, 'app-units'), [], 'accessibility of the map');

    await screen.locator('mat-button-toggle', { hasText: 'Status' }).locator('button').click();
    const titles = screen.locator('mat-panel-title > span:first-child');
    await page.waitForFunction(() => document.querySelectorAll('app-units mat-panel-title').length === 12, null, { timeout: 20000 });
    assert.equal(await titles.first().textContent(), 'HLF 20 Mitte');
    assert.equal(await titles.last().textContent(), 'Ärztlicher Leiter');
  });
});
