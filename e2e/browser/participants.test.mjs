import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { seriousViolationsInBrowser } from '../lib/axe.mjs';
import { browserFlavourSuite, signInInBrowser } from '../lib/browser-flavour.mjs';

// The participants in the browser flavour, against the sandbox's demo data.
describe('participants in the browser flavour', () => {
  const flavour = browserFlavourSuite();

  test('shows the available participants and narrows them to a label picked from the suggestions', async () => {
    const page = await flavour.browser.newPage();
    await signInInBrowser(page, { ui: flavour.ui, sandbox: flavour.sandbox, account: 'leitstelle' });
    await page.goto(`${flavour.ui.origin}/1/users`);

    const screen = page.locator('app-users');
    await screen.getByRole('radio', { name: 'Verfügbar 11' }).or(screen.getByRole('button', { name: 'Verfügbar 11' })).waitFor({ timeout: 20000 });
    const names = screen.locator('mat-panel-title > span');
    const panelCount = (count) =>
      page.waitForFunction((n) => document.querySelectorAll('app-users mat-panel-title > span').length === n, count, { timeout: 20000 });
    await panelCount(11);

    await screen.getByRole('combobox', { name: 'Labelfilter...' }).fill('masch');
    await page.getByRole('option', { name: 'Maschinist' }).click();
    await screen.locator('mat-chip-row', { hasText: 'Maschinist' }).waitFor();
    await panelCount(2);
    assert.deepEqual(await names.allTextContents(), ['Ömer Demir', 'Laura Richter']);
    assert.deepEqual(await seriousViolationsInBrowser(page, 'app-users'), [], 'accessibility of the screen');
  });
});
