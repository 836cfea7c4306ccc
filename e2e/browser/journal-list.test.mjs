import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { seriousViolationsInBrowser } from '../lib/axe.mjs';
import { browserFlavourSuite, signInInBrowser } from '../lib/browser-flavour.mjs';

// The journal list in the browser flavour, against the sandbox's demo data (organisation 1:
// 14 open and 13 closed events, newest first).
describe('the journal list in the browser flavour', () => {
  const flavour = browserFlavourSuite();

  test('lists the open events and, on " Geschlossen ", the closed ones', async () => {
    const page = await flavour.browser.newPage();
    await signInInBrowser(page, { ui: flavour.ui, sandbox: flavour.sandbox, account: 'leitstelle' });
    await page.goto(`${flavour.ui.origin}/1/journal`);

    const list = page.locator('app-journal-list');
    const rows = list.locator('mat-nav-list a');
    await rows.filter({ hasText: 'Ölspur Kirchweg' }).waitFor({ timeout: 20000 });
    assert.equal(await rows.count(), 10);
    assert.deepEqual(await seriousViolationsInBrowser(page, 'app-journal-list'), [], 'accessibility of the list');

    await list.getByRole('radio', { name: /Geschlossen\s+13/ }).click();
    await rows.filter({ hasText: 'Kaminbrand Lindenweg' }).waitFor({ timeout: 20000 });
    assert.equal(await rows.count(), 10);
    assert.equal(await list.getByRole('radio', { name: /Offen\s+14/ }).getAttribute('aria-checked'), 'false');
    assert.equal((await list.locator('.mat-mdc-paginator-range-label').textContent()).trim(), 'Seite 1 von 2');
    assert.equal(await rows.first().getAttribute('href'), '/1/journal/15');
  });
});
