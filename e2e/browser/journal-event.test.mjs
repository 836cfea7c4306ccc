import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { seriousViolationsInBrowser } from '../lib/axe.mjs';
import { browserFlavourSuite, signInInBrowser } from '../lib/browser-flavour.mjs';
import { waitFor } from '../lib/processes.mjs';

// The demo journal of event 1, whose lock a participant without an account holds.
describe('the journal of an event in the browser flavour', () => {
  const flavour = browserFlavourSuite();

  test('takes the lock over and adds an entry', async () => {
    await flavour.sandbox.reset();
    const page = await flavour.browser.newPage();
    await signInInBrowser(page, { ui: flavour.ui, sandbox: flavour.sandbox, account: 'leitstelle' });
    await page.goto(`${flavour.ui.origin}/1/journal/1`);

    const screen = page.locator('app-journal-event');
    await screen.getByRole('heading', { name: 'Brand Lagerhalle Industriestraße' }).waitFor({ timeout: 20000 });
    await screen.getByRole('button', { name: 'Schreibzugriff erlangen' }).click();
    const dialog = page.getByRole('dialog', { name: 'Schreibzugriff übernehmen' });
    await dialog.getByText('Markus Weber').waitFor();
    assert.deepEqual(await seriousViolationsInBrowser(page), [], 'accessibility of the journal and the dialog');
    await dialog.getByRole('button', { name: 'Schreibzugriff übernehmen' }).click();

    const add = screen.getByRole('button', { name: 'Eintrag hinzufügen' });
    await waitFor(() => add.isEnabled(), { timeoutMs: 15000, what: 'the add button to be enabled' });
    await add.click();
    const form = page.locator('journal-entry-form');
    await form.getByRole('combobox', { name: 'Kategorie' }).click({ timeout: 15000 });
    await page.getByRole('option', { name: 'Lage' }).click();
    await form.getByPlaceholder('Eintrag').fill('Einsatzstelle ausgeleuchtet.');
    assert.deepEqual(await seriousViolationsInBrowser(page, 'journal-entry-form'), [], 'accessibility of the form');
    await form.getByRole('button', { name: 'SPEICHERN' }).click();

    await screen.getByText('Einsatzstelle ausgeleuchtet.').waitFor({ timeout: 15000 });
    const { entries, lockChanges } = await flavour.sandbox.recorded();
    assert.deepEqual(entries.map((e) => [e.userId, e.entry.categoryId, e.entry.text]), [[1, 1, 'Einsatzstelle ausgeleuchtet.']]);
    assert.deepEqual(lockChanges.map((c) => [c.userId, c.action, c.previousUserId]), [[1, 'gained', 20]]);
  });
});
