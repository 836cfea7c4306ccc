import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { seriousViolationsInBrowser } from '../lib/axe.mjs';
import { browserFlavourSuite, signInInBrowser } from '../lib/browser-flavour.mjs';
import { waitFor } from '../lib/processes.mjs';

// The browser flavour on a development origin (http://localhost:4200), which the sandbox
// registers as a redirect origin; the build's identity provider is the sandbox on 8443.
describe('alarming units with the browser flavour', () => {
  const flavour = browserFlavourSuite();

  test('shows the organisation\'s units, events and severities and sends an alarm', async () => {
    const page = await flavour.browser.newPage();
    await signInInBrowser(page, { ui: flavour.ui, sandbox: flavour.sandbox, account: 'alarmierer' });
    await page.goto(`${flavour.ui.origin}/1/alarm`);

    const units = page.locator('app-unit-grid button');
    await units.first().waitFor({ timeout: 20000 });
    assert.equal(await units.count(), 11);
    assert.deepEqual(await page.locator('app-unit-grid h2').allTextContents(), ['Löschzug Mitte', 'Löschzug Nord', 'Sonderfahrzeuge', 'Reserve']);

    await units.filter({ hasText: 'TLF 4000 Mitte' }).click();
    await page.getByRole('combobox', { name: 'Ereignis' }).fill('gas');
    await page.getByRole('option', { name: 'Gasgeruch Schulstraße' }).click();
    await page.getByRole('combobox', { name: 'Schweregrad' }).click();
    await page.getByRole('option', { name: /Mittel/ }).click();
    await page.getByRole('textbox', { name: 'Alarmtext' }).fill('Gasgeruch im Keller');
    assert.deepEqual(await seriousViolationsInBrowser(page, 'app-alarm'), []);
    await page.getByRole('button', { name: 'ALARM AUSLÖSEN' }).click();

    await page.getByText('Alarm erfolgreich ausgelöst!').waitFor({ timeout: 10000 });
    const alarms = await waitFor(
      async () => {
        const recorded = (await flavour.sandbox.recorded()).alarms;
        return recorded.length > 0 && recorded;
      },
      { what: 'the recorded alarm' },
    );
    assert.deepEqual(alarms.map((alarm) => alarm.body), [
      {
        alarmResources: { allUsers: false, labels: [], scenarios: [], unitExternalIDs: [], users: [], units: [104] },
        message: 'Gasgeruch im Keller',
        organizationID: 1,
        eventID: 12,
        eventSeverityLevel: 2,
      },
    ]);
    assert.equal(await page.locator('app-unit-grid button[aria-pressed="true"]').count(), 0);
  });
});
