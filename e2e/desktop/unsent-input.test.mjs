import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { alarmForm, clickOn } from '../lib/alarm-screen.mjs';
import { seriousViolations } from '../lib/axe.mjs';
import { pagePath, programEnvironment, programPath } from '../lib/desktop.mjs';
import { Key, pressKeys, typeInto } from '../lib/input.mjs';
import { startProcess, waitFor } from '../lib/processes.mjs';
import { signedInProgramSuite } from '../lib/signed-in-program.mjs';

const question = 'Ungesendete Eingaben verwerfen?';

// A second start of the program with a link, as a desktop hands one over.
async function handOver(program, link) {
  const start = startProcess(programPath, [link], { env: programEnvironment({ bus: program.bus, dirs: program.dirs }) });
  const timer = setTimeout(() => start.stop('SIGKILL'), 60000);
  const exit = await start.exited;
  clearTimeout(timer);
  assert.equal(exit.code, 0, start.output());
}

// The question as the user sees it, with the button that has the keyboard focus; null without one.
const shownQuestion = (driver) =>
  driver.executeScript(
    `const dialog = document.querySelector('mat-dialog-container');
     if (!dialog) return null;
     return {
       title: dialog.querySelector('[mat-dialog-title]')?.textContent.trim(),
       buttons: [...dialog.querySelectorAll('button')].map((b) => b.textContent.trim()),
       focused: dialog.contains(document.activeElement) ? document.activeElement.textContent.trim() : null,
     };`,
    [],
  );

// Set once in the page: a new document would not have it.
const markDocument = (driver) => driver.executeScript('window.__unsentInputDocument = true', []);
const sameDocument = (driver) => driver.executeScript('return window.__unsentInputDocument === true', []);

describe('leaving a screen with unsent input in the desktop program', () => {
  const program = signedInProgramSuite();

  const waitForPath = (expected) =>
    waitFor(async () => (await pagePath(program.app.driver)) === expected, { timeoutMs: 30000, what: `the page at ${expected}` });

  /** Opens the alarm screen of organisation 1 from the overview, with real clicks. */
  async function openAlarmScreen() {
    const { app } = program;
    await waitForPath('/1/dashboard');
    await markDocument(app.driver);
    await clickOn(app, 'app-dashboard a', 'Einheiten alarmieren');
    await waitForPath('/1/alarm');
    await waitFor(async () => (await alarmForm(app.driver)) !== null, { timeoutMs: 20000, what: 'the alarm form' });
  }

  const waitForQuestion = () =>
    waitFor(
      async () => {
        const shown = await shownQuestion(program.app.driver);
        return shown?.focused ? shown : false;
      },
      { timeoutMs: 20000, what: 'the question with its focused button' },
    );

  const waitForNoQuestion = () =>
    waitFor(async () => (await shownQuestion(program.app.driver)) === null, { what: 'the question to close' });

  test('a link while an alarm is written asks first: staying keeps the text, discarding opens the link, in the same document', async () => {
    await program.startAs('leitstelle');
    const { app } = program;
    await openAlarmScreen();
    const alarmText = 'Brand in Halle 3';
    await typeInto(app, 'app-alarm textarea', alarmText);

    // "Abbrechen" by a click, then Escape: the screen and its text stay either way.
    for (const stay of [() => clickOn(app, 'mat-dialog-container button', 'Abbrechen'), () => pressKeys(app, Key.Escape)]) {
      await handOver(program, 'tarnwell-orvane://1/dashboard');
      assert.deepEqual(await waitForQuestion(), { title: question, buttons: ['Abbrechen', 'Verwerfen'], focused: 'Abbrechen' });
      assert.deepEqual(await seriousViolations(app.driver, '.cdk-overlay-container'), []);
      await stay();
      await waitForNoQuestion();
      assert.equal(await pagePath(app.driver), '/1/alarm');
      assert.equal((await alarmForm(app.driver))?.text, alarmText);
    }

    await handOver(program, 'tarnwell-orvane://1/dashboard');
    await waitForQuestion();
    await clickOn(app, 'mat-dialog-container button', 'Verwerfen');
    await waitForPath('/1/dashboard');
    await waitFor(() => app.driver.executeScript('return !!document.querySelector("app-dashboard")', []), { what: 'the overview' });
    assert.equal(await sameDocument(app.driver), true, 'the link loaded a new document');
  });

  test('an entry being written in a journal is kept through the drawer until the user discards it', async () => {
    await program.sandbox.reset();
    // The demo journal of event 1, its lock taken by the signed-in participant beside the program.
    const { access_token: token } = await program.sandbox.signIn('leitstelle');
    const locked = await program.sandbox.request('PUT', '/api/v1/journal/journals/1/lock', { token, json: {} });
    assert.equal(locked.status, 200, locked.text);
    await program.startAs('leitstelle');
    const { app } = program;
    await waitForPath('/1/dashboard');
    await markDocument(app.driver);
    // With nothing unsent, a link opens its screen at once.
    await handOver(program, 'tarnwell-orvane://1/journal/1');
    await waitForPath('/1/journal/1');
    await waitFor(() => app.driver.executeScript('return document.querySelector("app-journal-event button.add-button")?.disabled === false', []), {
      timeoutMs: 20000,
      what: 'the add button enabled',
    });
    await clickOn(app, 'app-journal-event button.add-button');
    const entryText = 'journal-entry-form textarea';
    await waitFor(() => app.driver.executeScript(`return !!document.querySelector(arguments[0])`, [entryText]), {
      timeoutMs: 20000,
      what: 'the entry form',
    });
    await typeInto(app, entryText, 'Lage unverändert');

    const leaveByDrawer = async () => {
      await clickOn(app, 'button[aria-label="Menü"]');
      // A click lands where the entry is once the drawer has slid in.
      await waitFor(
        () =>
          app.driver.executeScript(
            `return document.querySelector('mat-sidenav')?.classList.contains('mat-drawer-opened') && document.getAnimations().every((a) => a.playState !== 'running')`,
            [],
          ),
        { what: 'the drawer open' },
      );
      await clickOn(app, 'a.drawer-entry', 'Übersicht');
      await waitForQuestion();
    };
    await leaveByDrawer();
    await clickOn(app, 'mat-dialog-container button', 'Abbrechen');
    await waitForNoQuestion();
    assert.equal(await pagePath(app.driver), '/1/journal/1');
    assert.equal(await app.driver.executeScript(`return document.querySelector(arguments[0])?.value`, [entryText]), 'Lage unverändert');

    await leaveByDrawer();
    await clickOn(app, 'mat-dialog-container button', 'Verwerfen');
    await waitForPath('/1/dashboard');
    assert.equal(await sameDocument(app.driver), true, 'a new document was loaded');
  });

  test('the organisation switcher asks too, and staying keeps the organisation; a link with nothing unsent opens at once', async () => {
    await program.startAs('leitstelle');
    const { app } = program;
    await openAlarmScreen();
    const switcherText = () => app.driver.executeScript('return document.querySelector("mat-select")?.textContent.trim()', []);
    const before = await switcherText();
    await typeInto(app, 'app-alarm textarea', 'Probealarm');

    await clickOn(app, 'mat-select');
    await clickOn(app, 'mat-option', 'DRK Kreisverband Musterkreis');
    await waitForQuestion();
    await clickOn(app, 'mat-dialog-container button', 'Abbrechen');
    await waitForNoQuestion();
    assert.equal(await pagePath(app.driver), '/1/alarm');
    await waitFor(async () => (await switcherText()) === before, { what: `the switcher to show ${before} again` });
    assert.equal((await alarmForm(app.driver))?.text, 'Probealarm');

    // Emptied by hand, the form holds nothing to lose.
    await typeInto(app, 'app-alarm textarea', '');
    await handOver(program, 'tarnwell-orvane://1/dashboard');
    await waitForPath('/1/dashboard');
    assert.equal(await shownQuestion(app.driver), null);
    assert.equal(await sameDocument(app.driver), true, 'the link loaded a new document');
  });
});
