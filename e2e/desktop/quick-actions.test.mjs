import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import { after, afterEach, before, describe, test } from 'node:test';
import { startSandbox } from '../../sandbox/harness.mjs';
import { seriousViolations } from '../lib/axe.mjs';
import { launchDesktop, makeUserHome, pagePath, startSessionBus } from '../lib/desktop.mjs';
import { Key, pressKeys, sendKeys } from '../lib/input.mjs';
import { waitFor } from '../lib/processes.mjs';
import { seedSignIn } from '../lib/signed-in-home.mjs';
import { findProgramWindow, refocusWindow } from '../lib/window-focus.mjs';

// The demo data offers in organisation 1 a quick action of the DRK (organisation 2), whose
// template the DRK shares with 1: its alarm goes out in organisation 2.
const sharedQuickAction = { panel: 'Überörtliche Hilfe', name: 'Betreuungszug DRK', alarm: { alarmResourceTemplateID: 8, organizationID: 2 } };
const quickActionsPath = '/api/v1/organization/1/quick-actions';

// The first element under `selector` whose text contains `text`, or null.
const elementWithText = (driver, selector, text = '') =>
  driver.executeScript(
    `const [selector, text] = arguments;
     return [...document.querySelectorAll(selector)].find((e) => e.textContent.includes(text)) ?? null;`,
    [selector, text],
  );

const waitForElement = (driver, selector, text, what) =>
  waitFor(() => elementWithText(driver, selector, text).then((element) => element ?? false), { timeoutMs: 20000, what });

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
  let sandbox;
  let bus;
  let app;
  let dirs;
  before(async () => {
    // The program's sandbox build signs in at https://localhost:8443.
    sandbox = await startSandbox({ port: 8443 });
    bus = await startSessionBus();
  });
  afterEach(async () => {
    await app?.stop();
    app = undefined;
    if (dirs) await fs.rm(dirs.home, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
    dirs = undefined;
  });
  after(async () => {
    await bus?.stop();
    await sandbox?.stop();
  });

  /** Starts the program as leitstelle and opens the quick actions from the overview, by keyboard. */
  async function openQuickActions() {
    await sandbox.reset();
    dirs = await makeUserHome();
    await seedSignIn({ sandbox, dirs, account: 'leitstelle' });
    app = await launchDesktop({ bus, dirs, env: { CURL_CA_BUNDLE: sandbox.caFile } });
    const card = await waitForElement(app.driver, 'app-dashboard a', 'Quick-Actions', 'the overview card');
    await sendKeys(app, card, Key.Enter);
    await waitFor(async () => (await pagePath(app.driver)) === '/1/quick-actions', { timeoutMs: 20000, what: 'the quick actions' });
  }

  /** Opens the panel by keyboard and answers its card of `name`. */
  async function openPanel(title, name) {
    const header = await waitForElement(app.driver, 'app-quick-actions mat-expansion-panel-header', title, `the panel ${title}`);
    await sendKeys(app, header, Key.Enter);
    return waitForElement(app.driver, 'app-quick-actions button.quick-action', name, `the card ${name}`);
  }

  /** Opens the confirmation of the card by keyboard; the focus starts on "Abbrechen". */
  async function askToConfirm(card) {
    await sendKeys(app, card, Key.Enter);
    await waitFor(async () => (await focusedText(app.driver)) === 'Abbrechen', { what: 'the dialog with the focus on "Abbrechen"' });
  }

  const dialogClosed = () => waitFor(async () => !(await dialogIsOpen(app.driver)), { what: 'the dialog to close' });

  test('a confirmed quick action sends the template alarm of its own organisation and says so', async () => {
    await openQuickActions();
    const card = await openPanel(sharedQuickAction.panel, sharedQuickAction.name);
    assert.deepEqual(await seriousViolations(app.driver, 'app-quick-actions'), [], 'accessibility of the screen');

    await askToConfirm(card);
    const dialogText = await app.driver.executeScript('return document.querySelector("mat-dialog-container")?.textContent ?? ""', []);
    assert.match(dialogText, /Betreuungszug DRK\s*Wollen Sie diesen Alarm sicher auslösen\?\s*Abbrechen\s*Bestätigen/);
    assert.deepEqual(await seriousViolations(app.driver), [], 'accessibility of the dialog');
    // The service takes its time: the card shows its progress bar meanwhile.
    await sandbox.failNext({ path: '/api/v1/alarm', delayMs: 3000 });
    await pressKeys(app, Key.Tab, Key.Enter);
    await dialogClosed();
    await waitFor(() => cardHasProgressBar(app.driver, sharedQuickAction.name), { what: 'the progress bar on the card' });

    await waitFor(async () => (await snackbarText(app.driver)).includes('Betreuungszug DRK wird alarmiert.'), { what: 'the message' });
    assert.deepEqual(await templateAlarms(sandbox), [sharedQuickAction.alarm]);
    await waitFor(async () => !(await cardHasProgressBar(app.driver, sharedQuickAction.name)), { what: 'the progress bar to go' });
  });

  test('Escape and "Abbrechen" send nothing; a failed send is reported and the card can be confirmed again', async () => {
    await openQuickActions();
    const card = await openPanel('Standard', 'Probealarm');
    const probealarm = { alarmResourceTemplateID: 2, organizationID: 1 };

    for (const key of [Key.Escape, Key.Enter]) {
      await askToConfirm(card);
      await pressKeys(app, key);
      await dialogClosed();
    }

    await sandbox.failNext({ path: '/api/v1/alarm', status: 503 });
    await askToConfirm(card);
    await pressKeys(app, Key.Tab, Key.Enter);
    await waitFor(async () => (await snackbarText(app.driver)).includes('Probealarm konnte nicht alarmiert werden.'), {
      what: 'the failure message',
    });

    await askToConfirm(card);
    await pressKeys(app, Key.Tab, Key.Enter);
    await waitFor(async () => (await snackbarText(app.driver)).includes('Probealarm wird alarmiert.'), { what: 'the message' });
    // The service recorded the one accepted alarm: neither dismissal sent anything.
    assert.deepEqual(await templateAlarms(sandbox), [probealarm]);
    const posts = (await sandbox.recorded()).requests.filter((r) => r.method === 'POST' && r.path === '/api/v1/alarm');
    assert.deepEqual(posts.map((r) => r.status), [503, 201]);
  });

  test('the window regaining focus reads the quick actions again', async () => {
    await openQuickActions();
    await openPanel(sharedQuickAction.panel, sharedQuickAction.name);
    const window = await findProgramWindow(app);
    const before = await listReads(sandbox);
    assert.ok(before > 0);
    await refocusWindow(window);
    await waitFor(async () => (await listReads(sandbox)) > before, { what: 'a new read of the quick actions' });
  });
});
