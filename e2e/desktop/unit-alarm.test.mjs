import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { startSandbox } from '../../sandbox/harness.mjs';
import { alarmForm, clickOn, emptyForm, focused, markElement, unitButton } from '../lib/alarm-screen.mjs';
import { seriousViolations } from '../lib/axe.mjs';
import { launchDesktop, makeUserHome, pagePath, sandboxTrust, startSessionBus } from '../lib/desktop.mjs';
import { Key, pressKeys, sendKeys, typeInto } from '../lib/input.mjs';
import { waitFor } from '../lib/processes.mjs';
import { seedSignIn } from '../lib/signed-in-home.mjs';

// Organisation 1 of the demo data offers 11 units: three without a category, then Löschzug
// Mitte, Löschzug Nord and Sonderfahrzeuge; its "Ärztlicher Leiter" names a category that
// does not exist and is not offered.
const unitsOfFeuerwehr = 11;
const unitsOfDrk = 4;

const resources = (units) => ({ allUsers: false, labels: [], scenarios: [], unitExternalIDs: [], users: [], units });

describe('alarming units in the desktop program', () => {
  let sandbox;
  let bus;
  let dirs;
  let app;
  before(async () => {
    // The program's sandbox build signs in at https://localhost:8443.
    sandbox = await startSandbox({ port: 8443 });
    bus = await startSessionBus();
    dirs = await makeUserHome();
    await seedSignIn({ sandbox, dirs, account: 'leitstelle' });
    app = await launchDesktop({ bus, dirs, env: sandboxTrust(sandbox) });
  });
  after(async () => {
    await app?.stop();
    await bus?.stop();
    await sandbox?.stop();
  });

  // Every test starts from the demo data, on a newly opened alarm screen of organisation 1.
  beforeEach(async () => {
    await sandbox.reset();
    await waitFor(async () => /^\/\d+\//.test(await pagePath(app.driver)), { timeoutMs: 30000, what: 'a signed-in screen' });
    await app.driver.executeScript(
      `history.pushState(null, '', '/1/dashboard'); dispatchEvent(new PopStateEvent('popstate'));`,
      [],
    );
    await clickOn(app, 'app-dashboard a', 'Einheiten alarmieren');
    await waitForForm(emptyForm(unitsOfFeuerwehr), 'the empty form of organisation 1');
  });

  /** Waits until the form shows `expected`, and reports the last form seen otherwise. */
  async function waitForForm(expected, what) {
    let seen;
    await waitFor(
      async () => {
        seen = await alarmForm(app.driver);
        assert.deepEqual(seen, expected);
        return true;
      },
      { timeoutMs: 20000, what },
    ).catch((error) => {
      error.message += `\nlast form: ${JSON.stringify(seen)}\nat ${app.driverOutput().slice(-1500)}`;
      throw error;
    });
  }

  async function waitForAlarms(count) {
    return waitFor(
      async () => {
        const { alarms } = await sandbox.recorded();
        return alarms.length === count && alarms;
      },
      { what: `${count} recorded alarm(s)` },
    );
  }

  const snackBarSays = (text) =>
    waitFor(
      () => app.driver.executeScript(`return document.querySelector('mat-snack-bar-container')?.textContent.includes(arguments[0]) ?? false`, [text]),
      { what: `the snackbar "${text}"` },
    );

  async function chooseUnits(names) {
    for (const name of names) await clickOn(app, ...unitButton(name));
  }

  async function chooseSeverity(name) {
    await clickOn(app, 'event-severity-dropdown mat-select');
    await clickOn(app, 'mat-option', name);
    // The closing list keeps its backdrop over the page for a moment.
    await waitFor(() => app.driver.executeScript(`return !document.querySelector('.cdk-overlay-backdrop')`, []), {
      what: 'the severity list to close',
    });
  }

  test('an alarm for a new event and one joining an open event go out as built, and empty the form', async () => {
    assert.deepEqual(await seriousViolations(app.driver, 'app-alarm'), [], 'accessibility of the empty screen');
    // The category headings carry the title type scale (medium weight), not the plain text's.
    assert.deepEqual(
      await app.driver.executeScript(
        `return [...document.querySelectorAll('app-unit-grid h2')].map((h) => [h.textContent.trim(), getComputedStyle(h).fontWeight, getComputedStyle(h).fontSize]);`,
        [],
      ),
      ['Löschzug Mitte', 'Löschzug Nord', 'Sonderfahrzeuge', 'Reserve'].map((name) => [name, '500', '16px']),
    );

    // Units C, A, B, then A unchosen again.
    await chooseUnits(['Wechsellader', 'HLF 20 Mitte', 'LF 20 Nord', 'HLF 20 Mitte']);
    await typeInto(app, 'input[formcontrolname="newEventName"]', '  Unwetter Südpark  ');
    await pressKeys(app, Key.Escape);
    await typeInto(app, 'textarea', 'Sturm, Bäume auf Fahrbahn ');
    // Every severity's badge in the open list, then the chosen one in the box.
    await clickOn(app, 'event-severity-dropdown mat-select');
    await markElement(app.driver, 'mat-option', 'Großschadenslage');
    assert.deepEqual(await seriousViolations(app.driver, '.cdk-overlay-container'), [], 'accessibility of the severities');
    await pressKeys(app, Key.Escape);
    await waitFor(() => app.driver.executeScript(`return !document.querySelector('.cdk-overlay-backdrop')`, []), {
      what: 'the severity list to close',
    });
    await chooseSeverity('Information');
    assert.deepEqual(await seriousViolations(app.driver, 'app-alarm'), [], 'accessibility of the filled screen');
    await waitForForm(
      {
        units: unitsOfFeuerwehr,
        chosen: ['Wechsellader', 'LF 20 Nord'],
        event: '  Unwetter Südpark  ',
        text: 'Sturm, Bäume auf Fahrbahn ',
        counters: ['20 / 128', '26 / 960'],
        severity: 'i Information',
        sendEnabled: true,
      },
      'the filled form',
    );

    await clickOn(app, 'app-alarm button', 'ALARM AUSLÖSEN');
    const [newEvent] = await waitForAlarms(1);
    assert.deepEqual(newEvent.body, {
      alarmResources: resources([110, 105]),
      message: 'Sturm, Bäume auf Fahrbahn ',
      organizationID: 1,
      eventName: 'Unwetter Südpark',
      eventSeverityLevel: 0,
    });
    assert.equal(newEvent.openedEvent, true);
    await snackBarSays('Alarm erfolgreich ausgelöst!');
    await waitForForm(emptyForm(unitsOfFeuerwehr), 'the form emptied after the alarm');

    // A click on a suggestion joins that open event.
    await chooseUnits(['ELW 1 Mitte']);
    await clickOn(app, 'input[formcontrolname="newEventName"]');
    await clickOn(app, 'mat-option', 'Brand Lagerhalle Industriestraße');
    await sendKeys(app, 'textarea', 'Nachalarmierung');
    await waitForForm(
      {
        units: unitsOfFeuerwehr,
        chosen: ['ELW 1 Mitte'],
        event: 'Brand Lagerhalle Industriestraße',
        text: 'Nachalarmierung',
        counters: ['32 / 128', '15 / 960'],
        severity: 'Kein Schweregrad',
        sendEnabled: true,
      },
      'the form joining an open event',
    );
    await clickOn(app, 'app-alarm button', 'ALARM AUSLÖSEN');
    const [, joining] = await waitForAlarms(2);
    assert.deepEqual(joining.body, { alarmResources: resources([103]), message: 'Nachalarmierung', organizationID: 1, eventID: 1 });
    assert.equal(joining.openedEvent, false);
    await waitForForm(emptyForm(unitsOfFeuerwehr), 'the form emptied after the second alarm');
  });

  test('every step of an alarm can be made with the keyboard, with the focus in sight', async () => {
    const focusIsOn = async (tag, text = '', { visible = true } = {}) => {
      const where = await focused(app.driver);
      assert.equal(where.tag, tag, `focus on ${JSON.stringify(where)}`);
      assert.ok(where.text.includes(text), `focus on ${JSON.stringify(where)}`);
      if (visible) assert.equal(where.visible, true, `visible focus on ${where.tag} ${where.text}`);
    };
    // The first unit gets the focus the way WebDriver gives it (from a script), after the
    // mouse clicks that opened the screen; from there on only keys move it.
    await sendKeys(app, await markElement(app.driver, ...unitButton('Kommandowagen')), Key.Space);
    await focusIsOn('button', 'Kommandowagen', { visible: false });
    // The grid is one Tab stop; the arrow keys move between its units.
    await pressKeys(app, Key.ArrowRight, Key.Space);
    await focusIsOn('button', 'Wechsellader');

    // A suggestion taken with the arrow keys and Enter joins its open event.
    await sendKeys(app, 'input[formcontrolname="newEventName"]', 'kirch');
    await markElement(app.driver, 'mat-option', 'Ölspur Kirchweg');
    await pressKeys(app, Key.ArrowDown, Key.Enter);
    await pressKeys(app, Key.Tab);
    await focusIsOn('mat-select');
    await pressKeys(app, Key.Enter);
    await markElement(app.driver, 'mat-option', 'Gering');
    await pressKeys(app, Key.ArrowDown, Key.ArrowDown, Key.Enter);
    await pressKeys(app, Key.Tab, 'Bindemittel ausbringen');
    await focusIsOn('textarea');
    await waitForForm(
      {
        units: unitsOfFeuerwehr,
        chosen: ['Kommandowagen', 'Wechsellader'],
        event: 'Ölspur Kirchweg',
        text: 'Bindemittel ausbringen',
        counters: ['15 / 128', '22 / 960'],
        severity: '1 Gering',
        sendEnabled: true,
      },
      'the form filled by keyboard',
    );
    await pressKeys(app, Key.Tab);
    await focusIsOn('button', 'ALARM AUSLÖSEN');
    await pressKeys(app, Key.Enter);
    const [alarm] = await waitForAlarms(1);
    assert.deepEqual(alarm.body, {
      alarmResources: resources([109, 110]),
      message: 'Bindemittel ausbringen',
      organizationID: 1,
      eventID: 3,
      eventSeverityLevel: 1,
    });
    await waitForForm(emptyForm(unitsOfFeuerwehr), 'the form emptied after the alarm');
  });

  test('a failed alarm keeps everything typed and chosen, and can be sent again', async () => {
    await chooseUnits(['DLK 23/12 Mitte', 'Dekon-P']);
    await sendKeys(app, 'input[formcontrolname="newEventName"]', 'Gefahrgut Hafen');
    await pressKeys(app, Key.Escape);
    await chooseSeverity('Hoch');
    await sendKeys(app, 'textarea', 'Austritt unbekannter Stoff');
    const filled = {
      units: unitsOfFeuerwehr,
      chosen: ['DLK 23/12 Mitte', 'Dekon-P'],
      event: 'Gefahrgut Hafen',
      text: 'Austritt unbekannter Stoff',
      counters: ['15 / 128', '26 / 960'],
      severity: '3 Hoch',
      sendEnabled: true,
    };
    await waitForForm(filled, 'the filled form');

    await sandbox.failNext({ path: '/api/v1/alarm', method: 'POST', status: 503 });
    await clickOn(app, 'app-alarm button', 'ALARM AUSLÖSEN');
    await snackBarSays('Fehler beim Auslösen des Alarms.');
    assert.deepEqual(await alarmForm(app.driver), filled);
    assert.equal((await sandbox.recorded()).alarms.length, 0);

    await clickOn(app, 'app-alarm button', 'ALARM AUSLÖSEN');
    const [alarm] = await waitForAlarms(1);
    assert.deepEqual(alarm.body, {
      alarmResources: resources([102, 108]),
      message: 'Austritt unbekannter Stoff',
      organizationID: 1,
      eventName: 'Gefahrgut Hafen',
      eventSeverityLevel: 3,
    });
    await waitForForm(emptyForm(unitsOfFeuerwehr), 'the form emptied after the second press');
  });

  test('the alarm text grows with its lines and is back to its size once the alarm has gone out', async () => {
    const height = () => app.driver.executeScript(`return document.querySelector('app-alarm textarea').getBoundingClientRect().height`, []);
    const fourRows = await height();
    await chooseUnits(['MTF Nord']);
    await sendKeys(app, 'input[formcontrolname="newEventName"]', 'Übung');
    await pressKeys(app, Key.Escape);
    await sendKeys(app, 'textarea', 'eins', Key.Enter, 'zwei', Key.Enter, 'drei', Key.Enter, 'vier', Key.Enter, 'fünf', Key.Enter, 'sechs');
    await waitFor(async () => (await height()) > fourRows, { what: 'the text area to grow' });

    await clickOn(app, 'app-alarm button', 'ALARM AUSLÖSEN');
    const [alarm] = await waitForAlarms(1);
    assert.equal(alarm.body.message, 'eins\nzwei\ndrei\nvier\nfünf\nsechs');
    await waitForForm(emptyForm(unitsOfFeuerwehr), 'the form emptied after the alarm');
    await waitFor(async () => (await height()) === fourRows, { what: `the text area back at ${fourRows}px` });
  });

  test('switching the organisation empties the form, once the user agrees to discard it', async () => {
    await chooseUnits(['MTF Nord']);
    await sendKeys(app, 'input[formcontrolname="newEventName"]', 'Nachtwache');
    await pressKeys(app, Key.Escape);
    await sendKeys(app, 'textarea', 'Probealarm');
    await waitForForm(
      { ...emptyForm(unitsOfFeuerwehr), chosen: ['MTF Nord'], event: 'Nachtwache', text: 'Probealarm', counters: ['10 / 128', '10 / 960'], sendEnabled: true },
      'the filled form',
    );
    await clickOn(app, 'mat-toolbar mat-select, header mat-select');
    await clickOn(app, 'mat-option', 'DRK Kreisverband Musterkreis');
    // What was typed is not sent: the screen asks before it goes.
    await clickOn(app, 'mat-dialog-container button', 'Verwerfen');
    await waitFor(async () => (await pagePath(app.driver)) === '/2/alarm', { what: '/2/alarm' });
    await waitForForm(emptyForm(unitsOfDrk), 'the empty form of organisation 2');
    assert.equal((await sandbox.recorded()).alarms.length, 0);
  });
});
