import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { seriousViolations } from '../lib/axe.mjs';
import { pagePath, waitForAppReady } from '../lib/desktop.mjs';
import { Key, pressKeys, sendKeys } from '../lib/input.mjs';
import { waitFor } from '../lib/processes.mjs';
import { signedInProgramSuite } from '../lib/signed-in-program.mjs';
import { findProgramWindow, refocusWindow } from '../lib/window-focus.mjs';

// The demo journal of event 1 (journal 1): its lock is held by Markus Weber (20), a participant
// without an account. leitstelle is Lena Lorenz (1), einsatzleiter Jonas Becker (2).
const eventId = 1;
const journalId = 1;
const eventName = 'Brand Lagerhalle Industriestraße';
const lena = 1;
const lockPath = `/api/v1/journal/journals/${journalId}/lock`;
const entriesPath = `/api/v1/journal/journals/${journalId}/entries`;

const screen = 'app-journal-event';
const lockButton = `${screen} button.lock-button`;
const addButton = `${screen} button.add-button`;

const script = (driver, body, ...args) => driver.executeScript(body, args);
const lockLabel = (driver) => script(driver, `return document.querySelector(arguments[0])?.getAttribute('aria-label') ?? ''`, lockButton);
/** 'absent', 'disabled' or 'enabled'. */
const addButtonState = (driver) =>
  script(driver, `const b = document.querySelector(arguments[0]); return !b ? 'absent' : b.disabled ? 'disabled' : 'enabled'`, addButton);
const dialogText = (driver) => script(driver, `return document.querySelector('mat-dialog-container')?.textContent ?? null`);
const focusedText = (driver) => script(driver, 'return document.activeElement?.textContent.trim() ?? ""');
const snackbarText = (driver) => script(driver, 'return document.querySelector("mat-snack-bar-container")?.textContent ?? ""');
const formIsOpen = (driver) => script(driver, 'return document.querySelector("journal-entry-form form") !== null');
const lockRequests = async (sandbox, method) =>
  (await sandbox.recorded()).requests.filter((r) => r.method === method && r.path === lockPath);

describe('the journal of an event in the desktop program', () => {
  const program = signedInProgramSuite();
  const tokens = {};
  /** A lock request by a participant through the API, beside the program. */
  async function lockAs(account, method = 'PUT') {
    tokens[account] ??= (await program.sandbox.signIn(account)).access_token;
    const answer = await program.sandbox.request(method, lockPath, { token: tokens[account], json: method === 'PUT' ? {} : undefined });
    assert.equal(answer.status, 200, `${account} ${method} lock: ${answer.text}`);
  }
  async function serviceHolder() {
    tokens.einsatzleiter ??= (await program.sandbox.signIn('einsatzleiter')).access_token;
    const answer = await program.sandbox.request('GET', `/api/v1/journal/journals?event_id=${eventId}`, { token: tokens.einsatzleiter });
    return answer.json().locked?.userId ?? 0;
  }

  /** Starts the program as leitstelle on the demo journal and waits for its entries. */
  async function openJournal(env = {}) {
    for (const key of Object.keys(tokens)) delete tokens[key];
    await program.sandbox.reset();
    const app = await program.startAs('leitstelle', env);
    await waitForAppReady(app.driver);
    await waitFor(async () => /^\/1\//.test(await pagePath(app.driver)), { timeoutMs: 20000, what: 'the organisation' });
    // A navigation inside the running page, as a link in the program would make it.
    await script(app.driver, `history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, `/1/journal/${eventId}`);
    await waitFor(() => script(app.driver, `return document.querySelector('${screen} h1')?.textContent.trim() === arguments[0]`, eventName), {
      timeoutMs: 20000,
      what: 'the journal of the event',
    });
    return app;
  }

  const waitForLockLabel = (driver, label) => waitFor(async () => (await lockLabel(driver)) === label, { timeoutMs: 15000, what: `the lock button "${label}"` });
  const waitForAddButton = (driver, state) => waitFor(async () => (await addButtonState(driver)) === state, { timeoutMs: 15000, what: `the add button ${state}` });

  /** Presses the lock button by keyboard and waits for the take-over dialog, its focus on " Abbrechen ". */
  async function askToTakeOver(app) {
    await sendKeys(app, lockButton, Key.Enter);
    await waitFor(async () => (await dialogText(app.driver)) !== null && (await focusedText(app.driver)) === 'Abbrechen', {
      timeoutMs: 15000,
      what: 'the take-over dialog with the focus on "Abbrechen"',
    });
    return dialogText(app.driver);
  }
  const dialogClosed = (driver) => waitFor(async () => (await dialogText(driver)) === null, { what: 'the dialog to close' });

  test('taking over the lock asks first, names the holder, and enables the add button', async () => {
    const app = await openJournal();
    const { driver } = app;
    await waitForLockLabel(driver, 'Schreibzugriff erlangen');
    assert.equal(await addButtonState(driver), 'disabled');
    assert.deepEqual(await seriousViolations(driver, screen), [], 'accessibility of the journal');

    for (const key of [Key.Enter, Key.Escape]) {
      const text = await askToTakeOver(app);
      assert.match(text, /Schreibzugriff übernehmen\s*Brand Lagerhalle Industriestraße\s*Sie haben aktuell nicht den Schreibzugriff.*von Markus Weber entziehen und selbst übernehmen\./s);
      if (key === Key.Enter) assert.deepEqual(await seriousViolations(driver, 'mat-dialog-container'), [], 'accessibility of the dialog');
      await pressKeys(app, key);
      await dialogClosed(driver);
    }
    assert.deepEqual(await lockRequests(program.sandbox, 'PUT'), [], '" Abbrechen " and Escape send nothing');

    await askToTakeOver(app);
    await pressKeys(app, Key.Tab, Key.Enter);
    await dialogClosed(driver);
    await waitForLockLabel(driver, 'Schreibzugriff freigeben');
    await waitForAddButton(driver, 'enabled');
    const { lockChanges } = await program.sandbox.recorded();
    assert.deepEqual(
      lockChanges.map(({ journalId, userId, action, previousUserId }) => ({ journalId, userId, action, previousUserId })),
      [{ journalId, userId: lena, action: 'gained', previousUserId: 20 }],
    );
  });

  test('an entry with date and time is sent in UTC; a refused entry keeps the form with its values', async () => {
    // One hour east of UTC: 1 March, 00:30 is the last day of February, 23:30 UTC.
    const app = await openJournal({ TZ: 'Europe/Berlin' });
    const { driver } = app;
    await lockAs('leitstelle');
    await refocusWindow(await findProgramWindow(app));
    await waitForAddButton(driver, 'enabled');
    await sendKeys(app, addButton, Key.Enter);
    await waitFor(() => script(driver, `return document.querySelector('journal-entry-form mat-select') !== null`), {
      timeoutMs: 15000,
      what: 'the entry form with its categories',
    });
    assert.deepEqual(await seriousViolations(driver, 'journal-entry-form'), [], 'accessibility of the form');

    // The first category is the system's and cannot be chosen: one step down is "Lage".
    await sendKeys(app, 'journal-entry-form mat-select', Key.ArrowDown);
    await sendKeys(app, 'journal-entry-form input[placeholder="Datum"]', Key.Control, 'a', Key.Null, '01.03.2025', Key.Tab);
    await sendKeys(app, 'journal-entry-form input[placeholder="Zeit"]', Key.Control, 'a', Key.Null, '00:30', Key.Tab);
    await sendKeys(app, 'journal-entry-form textarea', 'Wasserversorgung steht.');
    await sendKeys(app, 'journal-entry-form input[placeholder="Ort"]', 'Hydrant 4');

    const save = 'journal-entry-form button[type="submit"]';
    // The journal is read afresh before the entry goes out; when that read fails, the user is told.
    await program.sandbox.failNext({ path: '/api/v1/journal/journals', method: 'GET', status: 503 });
    await sendKeys(app, save, Key.Enter);
    await waitFor(async () => (await snackbarText(driver)).includes('Das Journal konnte nicht gelesen werden.'), {
      timeoutMs: 15000,
      what: 'the message of the unreadable journal',
    });
    assert.equal(await formIsOpen(driver), true);
    assert.equal(await script(driver, `return document.querySelector('journal-entry-form textarea').value`), 'Wasserversorgung steht.');
    assert.deepEqual((await program.sandbox.recorded()).entries, []);

    await program.sandbox.failNext({ path: entriesPath, method: 'POST', status: 503 });
    await sendKeys(app, save, Key.Enter);
    await waitFor(async () => (await snackbarText(driver)).includes('Fehler beim Erstellen des Eintrags'), { timeoutMs: 15000, what: 'the failure message' });
    assert.equal(await formIsOpen(driver), true);
    assert.equal(await script(driver, `return document.querySelector('journal-entry-form textarea').value`), 'Wasserversorgung steht.');
    assert.deepEqual((await program.sandbox.recorded()).entries, []);

    await sendKeys(app, save, Key.Enter);
    await waitFor(async () => !(await formIsOpen(driver)), { timeoutMs: 15000, what: 'the form to close' });
    const { entries } = await program.sandbox.recorded();
    assert.equal(entries.length, 1);
    const { categoryId, text, location, attachment, timeCustom: customTime } = entries[0].entry;
    assert.deepEqual(
      { categoryId, text, location, attachment, customTime },
      { categoryId: 1, text: 'Wasserversorgung steht.', location: 'Hydrant 4', attachment: '', customTime: '2025-02-28T23:30:00.000Z' },
    );
    await waitFor(() => script(driver, `return document.querySelector('${screen} .entry-list').textContent.includes('Wasserversorgung steht.')`), {
      timeoutMs: 15000,
      what: 'the new entry in the list',
    });
    assert.match(
      await script(driver, `return [...document.querySelectorAll('${screen} .participant-entry')].at(-1).textContent`),
      /Lena Lorenz, 01\.03\.2025 00:30:00/,
    );
  });

  test('a release after another participant took the lock sends nothing; a closed event loses its add button', async () => {
    const app = await openJournal();
    const { driver } = app;
    await lockAs('leitstelle');
    const window = await findProgramWindow(app);
    await refocusWindow(window);
    await waitForLockLabel(driver, 'Schreibzugriff freigeben');

    await lockAs('einsatzleiter');
    await sendKeys(app, lockButton, Key.Enter);
    await waitForLockLabel(driver, 'Schreibzugriff erlangen');
    await waitForAddButton(driver, 'disabled');
    assert.deepEqual(await lockRequests(program.sandbox, 'DELETE'), [], 'no unlock was sent');

    await program.sandbox.closeEvent(eventId);
    await refocusWindow(window);
    await waitForAddButton(driver, 'absent');
    assert.equal(await lockLabel(driver), 'Schreibzugriff erlangen', 'the lock button stays');
    assert.match(await script(driver, `return document.querySelector('${screen} .entry-list').textContent`), /Geschlossen/);
  });

  test('two participants contending: the screen ends showing the holder the service reports', async () => {
    const app = await openJournal();
    const { driver } = app;
    const window = await findProgramWindow(app);
    const confirmTakeOver = async () => {
      await pressKeys(app, Key.Tab, Key.Enter);
      await dialogClosed(driver);
    };
    const interleavings = [
      {
        name: 'the other takes the lock, then I take it over',
        run: async () => {
          await lockAs('einsatzleiter');
          assert.match(await askToTakeOver(app), /von Jonas Becker entziehen/);
          await confirmTakeOver();
        },
      },
      {
        name: 'the other takes the lock while my dialog is open, then I confirm',
        run: async () => {
          await lockAs('einsatzleiter');
          await refocusWindow(window);
          await waitForLockLabel(driver, 'Schreibzugriff erlangen');
          await askToTakeOver(app);
          await lockAs('leitstelle');
          await lockAs('einsatzleiter');
          await confirmTakeOver();
        },
      },
      {
        name: 'I hold the lock, the other takes it',
        run: async () => {
          await lockAs('leitstelle');
          await lockAs('einsatzleiter');
        },
      },
      {
        name: 'I release the lock, the other takes it at once',
        run: async () => {
          await lockAs('leitstelle');
          await refocusWindow(window);
          await waitForLockLabel(driver, 'Schreibzugriff freigeben');
          await sendKeys(app, lockButton, Key.Enter);
          await waitFor(async () => (await lockRequests(program.sandbox, 'DELETE')).length > 0, { what: 'the unlock' });
          await lockAs('einsatzleiter');
        },
      },
      {
        name: 'the other releases, I take the free lock without a dialog',
        run: async () => {
          await lockAs('einsatzleiter');
          await lockAs('einsatzleiter', 'DELETE');
          await refocusWindow(window);
          await waitForLockLabel(driver, 'Schreibzugriff erlangen');
          await sendKeys(app, lockButton, Key.Enter);
          await waitForLockLabel(driver, 'Schreibzugriff freigeben');
          assert.equal(await dialogText(driver), null);
        },
      },
    ];
    for (const { name, run } of interleavings) {
      await run();
      await refocusWindow(window);
      const holder = await serviceHolder();
      const expected = holder === lena ? 'Schreibzugriff freigeben' : 'Schreibzugriff erlangen';
      await waitForLockLabel(driver, expected).catch((error) => assert.fail(`${name}: ${error.message}`));
      assert.equal(await addButtonState(driver), holder === lena ? 'enabled' : 'disabled', name);
    }
  });
});
