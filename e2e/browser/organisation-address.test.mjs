import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { browserFlavourSuite, signInInBrowser } from '../lib/browser-flavour.mjs';
import { journalShown, waitForJournalOf } from '../lib/organisation-journals.mjs';

// The organisation in the address is the one whose data the screen shows, also when the
// browser's history takes the address back and forth between two organisations.
describe('the organisation of the address in the browser flavour', () => {
  const flavour = browserFlavourSuite();

  test('Back and Forward between two organisations\' journals show each one\'s events, in one frame', async () => {
    const page = await flavour.browser.newPage();
    await signInInBrowser(page, { ui: flavour.ui, sandbox: flavour.sandbox, account: 'leitstelle' });
    const waitForJournal = (id, what) => waitForJournalOf(() => page.evaluate(journalShown), id, what);

    await page.locator('app-dashboard a', { hasText: 'Einsatztagebuch' }).click({ timeout: 20000 });
    await waitForJournal(1, 'the journal of organisation 1');
    // The frame and the document that every step below must keep.
    await page.evaluate(() => (document.querySelector('app-authenticated').__firstFrame = true));

    await page.getByRole('combobox', { name: 'Organisation' }).click();
    await page.getByRole('option', { name: 'DRK Kreisverband Musterkreis' }).click();
    await waitForJournal(2, 'the journal of organisation 2 after the switcher');

    // The browser's own history, as its Back and Forward buttons use it.
    await page.goBack();
    await waitForJournal(1, 'the journal of organisation 1 after Back');
    await page.goForward();
    await waitForJournal(2, 'the journal of organisation 2 after Forward');

    assert.equal(await page.evaluate(() => document.querySelector('app-authenticated').__firstFrame ?? false), true, 'the first frame');
  });
});
