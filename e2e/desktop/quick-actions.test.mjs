import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { seriousViolations } from '../lib/axe.mjs';
import { pagePath } from '../lib/desktop.mjs';
import { Key, pressKeys, sendKeys } from '../lib/input.mjs';
import { waitForElement } from '../lib/page-elements.mjs';
import { waitFor } from '../lib/processes.mjs';
import { signedInProgramSuite } from '../lib/signed-in-program.mjs';
import { findProgramWindow, refocusWindow } from '../lib/window-focus.mjs';

// The demo data offers in organisation 1 a quick action of the DRK (organisation 2), whose
// template the DRK shares with 1: its alarm goes out in organisation 2.
const sharedQuickAction = { panel: 'Überörtliche Hilfe', name: 'Betreuungszug DRK', alarm: { alarmResourceTemplateID: 8, organizationID: 2 } };
const quickActionsPath = '/api/v1/organization/1/quick-actions';
const black = 'rgb(0, 0, 0)';
const white = 'rgb(255, 255, 255)';

// The first element under `selector` whose text contains `text`, or null.
const dialogIsOpen = (driver) => driver.executeScript('return document.querySelector("mat-dialog-container") !== null', []);
const focusedText = (driver) => driver.executeScript('return document.activeElement?.textContent.trim() ?? ""', []);
const snackbarText = (driver) => driver.executeScript('return document.querySelector("mat-snack-bar-container")?.textContent ?? ""', []);
const cardHasProgressBar = (driver, name) =>
  driver.executeScript(
    `const card = [...document.querySelectorAll('app-quick-actions button.quick-action')].find((e) => e.textContent.includes(arguments[0]));
     return card?.querySelector('mat-progress-bar') != null;`,
    [name],
  );
const templateAlarms = async (sandbox) => (await sandbox.recorded()).alarms.filter((a) => a.form === 'template').map((a) => a.body);
const listReads = async (sandbox) =>
  (await sandbox.recorded()).requests.filter((r) => r.method === 'GET' && r.path === quickActionsPath).length;

describe('quick actions in the desktop program', () => {
  const program = signedInProgramSuite();

  /** Starts the program as leitstelle and opens the quick actions from the overview, by keyboard. */
  async function openQuickActions() {
    await program.sandbox.reset();
    await program.startAs('leitstelle');
    const card = await waitForElement(program.app.driver, 'app-dashboard a', 'Quick-Actions', 'the overview card');
    await sendKeys(program.app, card, Key.Enter);
    await waitFor(async () => (await pagePath(program.app.driver)) === '/1/quick-actions', { timeoutMs: 20000, what: 'the quick actions' });
  }

  /** Opens the panel by keyboard and answers its card of `name`. */
  async function openPanel(title, name) {
    const header = await waitForElement(program.app.driver, 'app-quick-actions mat-expansion-panel-header', title, `the panel ${title}`);
    await sendKeys(program.app, header, Key.Enter);
    return waitForElement(program.app.driver, 'app-quick-actions button.quick-action', name, `the card ${name}`);
  }

  /** Opens the confirmation of the card by keyboard; the focus starts on "Abbrechen". */
  async function askToConfirm(card) {
    await sendKeys(program.app, card, Key.Enter);
    await waitFor(async () => (await focusedText(program.app.driver)) === 'Abbrechen', { what: 'the dialog with the focus on "Abbrechen"' });
  }

  const dialogClosed = () => waitFor(async () => !(await dialogIsOpen(program.app.driver)), { what: 'the dialog to close' });

  test('a confirmed quick action sends the template alarm of its own organisation and says so', async () => {
    await openQuickActions();
    const card = await openPanel(sharedQuickAction.panel, sharedQuickAction.name);
    assert.deepEqual(await seriousViolations(program.app.driver, 'app-quick-actions'), [], 'accessibility of the screen');

    await askToConfirm(card);
    const dialogText = await program.app.driver.executeScript('return document.querySelector("mat-dialog-container")?.textContent ?? ""', []);
    assert.match(dialogText, /Betreuungszug DRK\s*Wollen Sie diesen Alarm sicher auslösen\?\s*Abbrechen\s*Bestätigen/);
    assert.deepEqual(await seriousViolations(program.app.driver), [], 'accessibility of the dialog');
    // The service takes its time: the card shows its progress bar meanwhile, and the
    // confirmation stays until the answer is in.
    await program.sandbox.failNext({ path: '/api/v1/alarm', delayMs: 3000 });
    await pressKeys(program.app, Key.Tab, Key.Enter);
    await waitFor(() => cardHasProgressBar(program.app.driver, sharedQuickAction.name), { what: 'the progress bar on the card' });
    assert.equal(await dialogIsOpen(program.app.driver), true);

    await waitFor(async () => (await snackbarText(program.app.driver)).includes('Betreuungszug DRK wird alarmiert.'), { what: 'the message' });
    await dialogClosed();
    assert.deepEqual(await templateAlarms(program.sandbox), [sharedQuickAction.alarm]);
    await waitFor(async () => !(await cardHasProgressBar(program.app.driver, sharedQuickAction.name)), { what: 'the progress bar to go' });
  });

  test('Escape and "Abbrechen" send nothing; a failed send is reported and the card can be confirmed again', async () => {
    await openQuickActions();
    const card = await openPanel('Standard', 'Probealarm');
    const probealarm = { alarmResourceTemplateID: 2, organizationID: 1 };

    for (const key of [Key.Escape, Key.Enter]) {
      await askToConfirm(card);
      await pressKeys(program.app, key);
      await dialogClosed();
    }

    await program.sandbox.failNext({ path: '/api/v1/alarm', status: 503 });
    await askToConfirm(card);
    await pressKeys(program.app, Key.Tab, Key.Enter);
    await waitFor(async () => (await snackbarText(program.app.driver)).includes('Probealarm konnte nicht alarmiert werden.'), {
      what: 'the failure message',
    });

    await askToConfirm(card);
    await pressKeys(program.app, Key.Tab, Key.Enter);
    await waitFor(async () => (await snackbarText(program.app.driver)).includes('Probealarm wird alarmiert.'), { what: 'the message' });
    // The service recorded the one accepted alarm: neither dismissal sent anything.
    assert.deepEqual(await templateAlarms(program.sandbox), [probealarm]);
    const posts = (await program.sandbox.recorded()).requests.filter((r) => r.method === 'POST' && r.path === '/api/v1/alarm');
    assert.deepEqual(posts.map((r) => r.status), [503, 201]);
  });

  test('every card of both organisations reads on its colour', async () => {
    await openQuickActions();
    const { driver } = program.app;
    const cardLooks = () =>
      driver.executeScript(
        `return [...document.querySelectorAll('app-quick-actions button.quick-action')].map((card) =>
           [card.querySelector('span').textContent.trim(), getComputedStyle(card).color]);`,
        [],
      );
    // The cards of each organisation, with the text that reads better on each colour.
    const expected = {
      1: [
        ['Vollalarm Löschzug Mitte', white],
        ['Probealarm', black],
        ['Gefahrgutzug', black],
        ['Höhenrettung', white],
        ['Atemschutz-Tag', white],
        ['Betreuungszug DRK', white],
      ],
      // White reached only 4.23:1 on the red of "SEG Behandlung".
      2: [['Probealarm DRK', black], ['SEG Behandlung', black], ['Rettungsdienst-Verstärkung', black], ['Betreuungszug DRK', white]],
    };
    for (const organisation of [1, 2]) {
      if (organisation !== 1) {
        await driver.executeScript(
          `history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`,
          [`/${organisation}/quick-actions`],
        );
      }
      await waitFor(async () => (await pagePath(driver)) === `/${organisation}/quick-actions`, { what: `the quick actions of ${organisation}` });
      await waitForElement(driver, 'app-quick-actions mat-expansion-panel-header', '', `the panels of ${organisation}`);
      // Every closed panel opened by keyboard, one after the other.
      for (;;) {
        const closed = await driver.executeScript(
          `return document.querySelector('app-quick-actions mat-expansion-panel-header[aria-expanded="false"]:not([aria-disabled="true"])');`,
          [],
        );
        if (!closed) break;
        await sendKeys(program.app, closed, Key.Enter);
        await waitFor(() => driver.executeScript('return arguments[0].getAttribute("aria-expanded") === "true"', [closed]), { what: 'the panel to open' });
      }
      await waitFor(async () => (await cardLooks()).length === expected[organisation].length, { what: `the cards of ${organisation}` }).catch(
        async (error) => {
          error.message += `: ${JSON.stringify(await cardLooks())}`;
          throw error;
        },
      );
      assert.deepEqual(
        (await cardLooks()).sort(([a], [b]) => a.localeCompare(b)),
        expected[organisation].sort(([a], [b]) => a.localeCompare(b)),
        `the text colours of ${organisation}`,
      );
      assert.deepEqual(await seriousViolations(driver, 'app-quick-actions'), [], `accessibility of the cards of ${organisation}`);
    }
  });

  test('the window regaining focus reads the quick actions again', async () => {
    await openQuickActions();
    await openPanel(sharedQuickAction.panel, sharedQuickAction.name);
    const window = await findProgramWindow(program.app);
    const before = await listReads(program.sandbox);
    assert.ok(before > 0);
    await refocusWindow(window);
    await waitFor(async () => (await listReads(program.sandbox)) > before, { what: 'a new read of the quick actions' });
  });
});
