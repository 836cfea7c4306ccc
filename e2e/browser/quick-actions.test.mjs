import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { seriousViolationsInBrowser } from '../lib/axe.mjs';
import { browserFlavourSuite, signInInBrowser } from '../lib/browser-flavour.mjs';
import { waitFor } from '../lib/processes.mjs';

// The quick actions in the browser flavour, against the sandbox's demo data.
describe('quick actions in the browser flavour', () => {
  const flavour = browserFlavourSuite();

  test('shows the organisation\'s quick actions and sets one off after confirmation', async () => {
    const page = await flavour.browser.newPage();
    await signInInBrowser(page, { ui: flavour.ui, sandbox: flavour.sandbox, account: 'leitstelle' });
    await page.goto(`${flavour.ui.origin}/1/quick-actions`);

    const screen = page.locator('app-quick-actions');
    await screen.getByRole('button', { name: 'Standard' }).click({ timeout: 20000 });
    await screen.getByRole('button', { name: 'Probealarm', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Probealarm' });
    await dialog.getByText('Wollen Sie diesen Alarm sicher auslösen?').waitFor();
    assert.deepEqual(await seriousViolationsInBrowser(page), [], 'accessibility of the screen and the dialog');
    await dialog.getByRole('button', { name: 'Bestätigen' }).click();

    await page.getByText('Probealarm wird alarmiert.').waitFor({ timeout: 20000 });
    await waitFor(async () => (await flavour.sandbox.recorded()).alarms.length > 0, { what: 'the recorded alarm' });
    assert.deepEqual((await flavour.sandbox.recorded()).alarms.map((a) => a.body), [{ alarmResourceTemplateID: 2, organizationID: 1 }]);
  });
});
