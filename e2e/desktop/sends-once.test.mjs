// The writes the service cannot take back, pressed the way hurried people press: twice. A slow
// answer (the sandbox holds the request) keeps the first one on its way while the second press
// lands; each must reach the service once. And a write the service carried out is a success
// even when its answer has no JSON body.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { isDeepStrictEqual } from 'node:util';
import { startSandbox } from '../../sandbox/harness.mjs';
import { alarmForm, clickOn, emptyForm, markElement, unitButton } from '../lib/alarm-screen.mjs';
import { launchDesktop, makeUserHome, pagePath, sandboxTrust, startSessionBus } from '../lib/desktop.mjs';
import { clickElement, Key, performPointerActions, sendKeys, typeInto } from '../lib/input.mjs';
import { waitFor } from '../lib/processes.mjs';
import { seedSignIn } from '../lib/signed-in-home.mjs';

// Demo data: organisation 1 offers 11 units and the quick action "Probealarm" (template 2) in
// "Standard"; the journal 1 of event 1 is locked by Markus Weber (20). leitstelle is Lena Lorenz.
const unitsOfFeuerwehr = 11;
const alarmPath = '/api/v1/alarm';
const journalId = 1;
const lockPath = `/api/v1/journal/journals/${journalId}/lock`;
const entriesPath = `/api/v1/journal/journals/${journalId}/entries`;
/** Long beside a double press, which takes a fraction of a second. */
const slowAnswerMs = 4000;

const presses = [
  {
    name: 'a double click',
    press: (app, target) =>
      performPointerActions(app, [
        { type: 'pointerMove', origin: target },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 },
      ]),
  },
  { name: 'a double Enter', press: (app, target) => sendKeys(app, target, Key.Enter, Key.Enter) },
];

describe('a write the service cannot take back, in the desktop program', () => {
  let sandbox;
  let bus;
  let dirs;
  let app;
  let lenaToken;
  before(async () => {
    sandbox = await startSandbox({ port: 8443 });
    bus = await startSessionBus();
    dirs = await makeUserHome();
    await seedSignIn({ sandbox, dirs, account: 'leitstelle' });
    app = await launchDesktop({ bus, dirs, env: sandboxTrust(sandbox) });
    await waitFor(async () => /^\/1\//.test(await pagePath(app.driver)), { timeoutMs: 30000, what: 'a signed-in screen' });
  });
  after(async () => {
    await app?.stop();
    await bus?.stop();
    await sandbox?.stop();
  });

  const script = (body, ...args) => app.driver.executeScript(body, args);
  const snackbarText = () => script('return document.querySelector("mat-snack-bar-container")?.textContent ?? ""');
  const snackbarSays = (text) => waitFor(async () => (await snackbarText()).includes(text), { timeoutMs: 15000, what: `the message "${text}"` });
  /** The message of the step before is gone, so that the next one is this step's. */
  const noMessage = () => waitFor(async () => (await snackbarText()) === '', { timeoutMs: 15000, what: 'the last message to go' });
  const posts = async (path, method = 'POST') => (await sandbox.recorded()).requests.filter((r) => r.method === method && r.path === path);

  /** Opens a screen inside the running page, as a link in the program does, and waits for `ready`. */
  async function openScreen(path, ready) {
    await script(`history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, path);
    await waitFor(() => script(`return document.querySelector(arguments[0]) !== null`, ready), { timeoutMs: 20000, what: `${path} with ${ready}` });
  }

  /** The button under `selector` holding `text` is disabled, keeps the focus and shows its spinner. */
  const sendingShown = (selector, text) =>
    waitFor(
      () =>
        script(
          `const b = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1]));
           return b?.getAttribute('aria-disabled') === 'true' && !b.disabled && b.querySelector('app-sending-indicator mat-progress-spinner') !== null;`,
          selector,
          text,
        ),
      { what: `"${text}" disabled with its spinner` },
    );

  /** Waits until the alarm form is empty, and reports the last form seen otherwise. */
  async function waitForEmptyAlarmForm(what) {
    let seen;
    await waitFor(
      async () => {
        seen = await alarmForm(app.driver);
        return isDeepStrictEqual(seen, emptyForm(unitsOfFeuerwehr));
      },
      { timeoutMs: 20000, what },
    ).catch((error) => {
      error.message += `; last form: ${JSON.stringify(seen)}`;
      throw error;
    });
  }

  /** A fresh alarm screen of organisation 1 with a complete form. */
  async function filledAlarmForm(eventName) {
    await sandbox.reset();
    await openScreen('/1/dashboard', 'app-dashboard');
    await openScreen('/1/alarm', 'app-alarm');
    await waitForEmptyAlarmForm('the empty alarm form');
    await clickOn(app, ...unitButton('HLF 20 Mitte'));
    await typeInto(app, 'input[formcontrolname="newEventName"]', eventName);
    await sendKeys(app, 'input[formcontrolname="newEventName"]', Key.Escape);
    await typeInto(app, 'textarea', 'Probe');
    await waitFor(async () => (await alarmForm(app.driver))?.sendEnabled === true, { what: 'the send button enabled' });
    await noMessage();
    return markElement(app.driver, 'app-alarm button', 'ALARM AUSLÖSEN');
  }

  /** The quick actions of organisation 1 with the confirmation of "Probealarm" open. */
  async function confirmationOfProbealarm() {
    await sandbox.reset();
    await openScreen('/1/quick-actions', 'app-quick-actions mat-expansion-panel-header');
    if (!(await script(`return [...document.querySelectorAll('app-quick-actions button.quick-action')].some((b) => b.textContent.includes('Probealarm'))`))) {
      await clickOn(app, 'app-quick-actions mat-expansion-panel-header', 'Standard');
    }
    await clickOn(app, 'app-quick-actions button.quick-action', 'Probealarm');
    await waitFor(() => script(`return document.querySelector('mat-dialog-container') !== null`), { what: 'the confirmation' });
    await noMessage();
    return markElement(app.driver, 'mat-dialog-container button', 'Bestätigen');
  }

  /** The journal of event 1 with its lock given to leitstelle and the entry form filled. */
  async function filledEntryForm(text) {
    await sandbox.reset();
    lenaToken ??= (await sandbox.signIn('leitstelle')).access_token;
    const locked = await sandbox.request('PUT', lockPath, { token: lenaToken, json: {} });
    assert.equal(locked.status, 200, locked.text);
    await openScreen('/1/dashboard', 'app-dashboard');
    await openScreen('/1/journal/1', 'app-journal-event button.add-button:not([disabled])');
    await sendKeys(app, 'app-journal-event button.add-button', Key.Enter);
    await waitFor(() => script(`return document.querySelector('journal-entry-form mat-select') !== null`), { timeoutMs: 15000, what: 'the entry form' });
    // The first category is the system's and cannot be chosen: one step down is "Lage".
    await sendKeys(app, 'journal-entry-form mat-select', Key.ArrowDown);
    await typeInto(app, 'journal-entry-form textarea', text);
    await waitFor(() => script(`return !document.querySelector('journal-entry-form button[type="submit"]').disabled`), { what: 'SPEICHERN enabled' });
    await noMessage();
    return 'journal-entry-form button[type="submit"]';
  }
  const formIsOpen = () => script('return document.querySelector("journal-entry-form form") !== null');

  test('"ALARM AUSLÖSEN", pressed twice while the alarm is on its way, sends one alarm', async () => {
    for (const { name, press } of presses) {
      const button = await filledAlarmForm(`Probe ${name}`);
      await sandbox.failNext({ path: alarmPath, method: 'POST', delayMs: slowAnswerMs });
      await press(app, button);
      assert.deepEqual((await sandbox.recorded()).alarms, [], `${name}: both presses landed while the first was on its way`);
      await sendingShown('app-alarm button', 'ALARM AUSLÖSEN');

      await snackbarSays('Alarm erfolgreich ausgelöst!');
      assert.equal((await posts(alarmPath)).length, 1, `${name}: one request`);
      assert.equal((await sandbox.recorded()).alarms.length, 1, `${name}: one alarm`);
      await waitForEmptyAlarmForm(`${name}: the form emptied after the alarm`);
    }
  });

  test('what is chosen and typed while the alarm is on its way stays for the next alarm', async () => {
    const button = await filledAlarmForm('Probe Nachalarm');
    await sandbox.failNext({ path: alarmPath, method: 'POST', delayMs: slowAnswerMs });
    await clickElement(app, button);
    await sendingShown('app-alarm button', 'ALARM AUSLÖSEN');
    await clickOn(app, ...unitButton('Kommandowagen'));
    await typeInto(app, 'textarea', 'Nachalarm');
    assert.deepEqual((await sandbox.recorded()).alarms, [], 'the next alarm was typed while the first was on its way');

    await snackbarSays('Alarm erfolgreich ausgelöst!');
    assert.deepEqual(
      (await sandbox.recorded()).alarms.map((a) => [a.body.alarmResources.units.length, a.body.message]),
      [[1, 'Probe']],
      'the alarm went out as it was when pressed',
    );
    let seen;
    const kept = { ...emptyForm(unitsOfFeuerwehr), chosen: ['Kommandowagen'], text: 'Nachalarm', counters: ['0 / 128', '9 / 960'] };
    await waitFor(
      async () => {
        seen = await alarmForm(app.driver);
        return isDeepStrictEqual(seen, kept);
      },
      { timeoutMs: 20000, what: 'the sent unit, event and text emptied, the new unit and text kept' },
    ).catch((error) => {
      error.message += `; last form: ${JSON.stringify(seen)}`;
      throw error;
    });
    // Unsent input would hold the next step on this screen with the question whether to discard it.
    await clickOn(app, ...unitButton('Kommandowagen'));
    await typeInto(app, 'textarea', '');
    await waitForEmptyAlarmForm('the kept input emptied by hand');
  });

  test('"Bestätigen" of a quick action, pressed twice while the alarm is on its way, sends one alarm', async () => {
    for (const { name, press } of presses) {
      const button = await confirmationOfProbealarm();
      await sandbox.failNext({ path: alarmPath, method: 'POST', delayMs: slowAnswerMs });
      await press(app, button);
      assert.deepEqual((await sandbox.recorded()).alarms, [], `${name}: both presses landed while the first was on its way`);
      await sendingShown('mat-dialog-container button', 'Bestätigen');

      await snackbarSays('Probealarm wird alarmiert.');
      await waitFor(() => script(`return document.querySelector('mat-dialog-container') === null`), { what: 'the confirmation to close' });
      assert.equal((await posts(alarmPath)).length, 1, `${name}: one request`);
      assert.deepEqual((await sandbox.recorded()).alarms.map((a) => a.body), [{ alarmResourceTemplateID: 2, organizationID: 1 }], name);
    }
  });

  test('"SPEICHERN", pressed twice while the entry is on its way, writes one entry', async () => {
    for (const { name, press } of presses) {
      const button = await filledEntryForm(`Lage nach ${name}`);
      await sandbox.failNext({ path: entriesPath, method: 'POST', delayMs: slowAnswerMs });
      await press(app, button);
      assert.deepEqual((await sandbox.recorded()).entries, [], `${name}: both presses landed while the first was on its way`);
      await sendingShown('journal-entry-form button', 'SPEICHERN');

      await waitFor(async () => !(await formIsOpen()), { timeoutMs: 15000, what: `${name}: the form to close` });
      assert.equal((await posts(entriesPath)).length, 1, `${name}: one request`);
      assert.deepEqual((await sandbox.recorded()).entries.map((e) => e.entry.text), [`Lage nach ${name}`], name);
    }
  });

  test('a write the service carried out is a success, whatever body its answer has', async () => {
    const bareAnswers = [
      { name: '201 as JSON without a body', status: 201 },
      { name: '204 as JSON', status: 204 },
      { name: '200 with text that is no JSON', status: 200, body: 'OK' },
    ];
    for (const answer of bareAnswers) {
      const button = await filledAlarmForm(`Probe ${answer.name}`);
      await sandbox.answerNext({ path: alarmPath, method: 'POST', status: answer.status, body: answer.body });
      await clickElement(app, button);
      await snackbarSays('Alarm erfolgreich ausgelöst!');
      assert.ok(!(await snackbarText()).includes('Fehler beim Auslösen des Alarms.'), answer.name);
      assert.equal((await sandbox.recorded()).alarms.length, 1, answer.name);
      await waitForEmptyAlarmForm(`${answer.name}: the form emptied after the alarm`);
    }

    const confirm = await confirmationOfProbealarm();
    await sandbox.answerNext({ path: alarmPath, method: 'POST', status: 201 });
    await clickElement(app, confirm);
    await snackbarSays('Probealarm wird alarmiert.');

    // An entry answered without a body closes its form, as a sent entry does.
    const save = await filledEntryForm('Lage ohne Antwort');
    await sandbox.answerNext({ path: entriesPath, method: 'POST', status: 201 });
    await sendKeys(app, save, Key.Enter);
    await waitFor(async () => !(await formIsOpen()), { timeoutMs: 15000, what: 'the form to close' });
    assert.ok(!(await snackbarText()).includes('Fehler beim Erstellen des Eintrags'));
    assert.equal((await sandbox.recorded()).entries.length, 1);

    // Lock and release answered without a record: the journal is read again, the button follows.
    const lockLabel = () => script(`return document.querySelector('app-journal-event button.lock-button')?.getAttribute('aria-label') ?? ''`);
    const lockButtonSays = (label) => waitFor(async () => (await lockLabel()) === label, { timeoutMs: 15000, what: `the lock button "${label}"` });
    await lockButtonSays('Schreibzugriff freigeben');
    await sandbox.answerNext({ path: lockPath, method: 'DELETE', status: 204 });
    await sendKeys(app, 'app-journal-event button.lock-button', Key.Enter);
    await lockButtonSays('Schreibzugriff erlangen');
    await sandbox.answerNext({ path: lockPath, method: 'PUT', status: 200, body: 'OK' });
    await sendKeys(app, 'app-journal-event button.lock-button', Key.Enter);
    await lockButtonSays('Schreibzugriff freigeben');
    assert.deepEqual(
      (await sandbox.recorded()).lockChanges.map((c) => c.action),
      ['gained', 'released', 'gained'],
      'the lock of the setup, the release and the lock',
    );
  });
});
