import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { accessibilityBusAddress, accessibleProgramEnvironment, findNodes, waitForPage } from '../lib/accessibility.mjs';
import { seriousViolations } from '../lib/axe.mjs';
import { pagePath } from '../lib/desktop.mjs';
import { clickElement, Key, pressKeys, sendKeys } from '../lib/input.mjs';
import { waitForElement } from '../lib/page-elements.mjs';
import { waitFor } from '../lib/processes.mjs';
import { signedInProgramSuite } from '../lib/signed-in-program.mjs';

// Organisation 1 of the demo data has 11 available participants, 3 absent ones and 4 in an
// event. Ömer Demir (available) carries Maschinist and has paused Atemschutz; Markus Weber
// (in an event) carries both; Atemschutz alone also keeps Lena Lorenz, Julia Schäfer and
// Dennis Wolf among the available ones.
const badges = ['Verfügbar 11', 'Abwesend 3', 'Im Ereignis 4'];
const availableInOne = [
  'Lena Lorenz',
  'Miriam Yılmaz',
  'Sophie Wagner',
  'Anna Fischer',
  'Tim Hoffmann',
  'Nina Schulz',
  'Julia Schäfer',
  'Ömer Demir',
  'Laura Richter',
  'wache.nord@musterstadt.example',
  'Dennis Wolf',
];
// Organisation 2 has Lena Lorenz and Heike Braun available, three absent and nobody in an
// event; its one label, Notfallsanitäter, applies to both available ones.
const badgesInTwo = ['Verfügbar 2', 'Abwesend 3', 'Im Ereignis 0'];
const availableInTwo = ['Lena Lorenz', 'Heike Braun'];

const texts = (driver, selector) =>
  driver.executeScript(
    `return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.replace(/\\s+/g, ' ').trim());`,
    [selector],
  );

/** Waits until the texts under `selector` are `expected`, then asserts them. */
async function expectTexts(driver, selector, expected, what) {
  await waitFor(async () => JSON.stringify(await texts(driver, selector)) === JSON.stringify(expected), { timeoutMs: 20000, what }).catch(() => undefined);
  assert.deepEqual(await texts(driver, selector), expected, what);
}

const labelInput = 'app-users input.mat-mdc-chip-input';
const black = 'rgb(0, 0, 0)';
const white = 'rgb(255, 255, 255)';
const panelNames = 'app-users mat-panel-title > span';
const chosenLabels = 'app-users mat-chip-row tw-label .name';
const chosenTab = 'app-users mat-button-toggle button[aria-checked="true"]';
const organisationSwitcher = 'mat-select[aria-label="Organisation"]';
const refreshButton = 'button[aria-label="Aktualisieren"]';
const inputText = (driver) => driver.executeScript('return document.querySelector(arguments[0]).value', [labelInput]);

const waitForPath = (driver, expected) =>
  waitFor(async () => (await pagePath(driver)) === expected, { timeoutMs: 20000, what: `the page at ${expected}` });

/** From the overview of organisation 1 to its participants: the overview card, by keyboard. */
async function openParticipants(app) {
  const card = await waitForElement(app.driver, 'app-dashboard a', 'Teilnehmer', 'the overview card');
  await sendKeys(app, card, Key.Enter);
  await waitForPath(app.driver, '/1/users');
}

describe('the participants in the desktop program', () => {
  const program = signedInProgramSuite();

  test('tabs with their counts, and two labels chosen by keyboard narrow each tab', async () => {
    await program.sandbox.reset();
    await program.startAs('leitstelle');
    const { driver } = program.app;
    await openParticipants(program.app);
    await expectTexts(driver, 'app-users mat-button-toggle', badges, 'the tabs with their counts');

    // Only the exact name counts: in lower case the text stays and nothing is chosen.
    await sendKeys(program.app, labelInput, 'atemschutz', Key.Enter);
    assert.equal(await driver.executeScript(`return document.querySelector(arguments[0]).value`, [labelInput]), 'atemschutz');
    assert.deepEqual(await texts(driver, chosenLabels), []);
    await pressKeys(program.app, Key.Control, 'a', Key.Null, 'Atemschutz,', Key.Escape);
    await expectTexts(driver, chosenLabels, ['Atemschutz'], 'Atemschutz chosen by a comma');
    await expectTexts(driver, panelNames, ['Lena Lorenz', 'Julia Schäfer', 'Ömer Demir', 'Dennis Wolf'], 'the available with Atemschutz');

    // Ömer Demir's panel: Maschinist applies, Atemschutz is paused; choosing Maschinist there filters by it too.
    const header = await waitForElement(driver, 'app-users mat-expansion-panel-header', 'Ömer Demir', 'the panel of Ömer Demir');
    await sendKeys(program.app, header, Key.Enter);
    await expectTexts(
      driver,
      'app-users .panel-body .name, app-users .panel-body p',
      ['Maschinist', 'Pausierte Labels:', 'Atemschutz'],
      'the labels of Ömer Demir',
    );
    assert.deepEqual(await seriousViolations(driver, 'app-users'), [], 'accessibility of the screen');
    const maschinist = await waitForElement(driver, 'app-users .panel-body button', 'Maschinist', 'the label Maschinist');
    await sendKeys(program.app, maschinist, Key.Enter);
    await expectTexts(driver, chosenLabels, ['Atemschutz', 'Maschinist'], 'both labels chosen');
    await expectTexts(driver, panelNames, ['Ömer Demir'], 'the available with both labels');

    const inEvent = await waitForElement(driver, 'app-users mat-button-toggle button', 'Im Ereignis', 'the tab "Im Ereignis"');
    await sendKeys(program.app, inEvent, Key.Enter);
    await expectTexts(driver, panelNames, ['Markus Weber'], 'in an event with both labels');
    const absent = await waitForElement(driver, 'app-users mat-button-toggle button', 'Abwesend', 'the tab "Abwesend"');
    await sendKeys(program.app, absent, Key.Enter);
    await expectTexts(driver, 'app-users mat-card mat-list-item', ['Keine Teilnehmer vorhanden'], 'nobody absent with both labels');
    // The counts stay those of all participants.
    assert.deepEqual(await texts(driver, 'app-users mat-button-toggle'), badges);

    // The labels not chosen, as suggestions, each in the text that reads on its colour.
    await sendKeys(program.app, labelInput, Key.ArrowDown);
    const suggestions = () =>
      driver.executeScript(
        `return [...document.querySelectorAll('mat-option tw-label .label')].map((label) => [label.textContent.trim(), getComputedStyle(label).color]);`,
        [],
      );
    await waitFor(async () => (await suggestions()).length === 5, { what: 'the five labels not chosen' });
    assert.deepEqual(await suggestions(), [
      ['Gruppenführer', black],
      ['Zugführer', white],
      // White reached only 3.30:1 on its green.
      ['toggle_onSanitäter', black],
      ['toggle_onDrohne', white],
      ['Zug', white],
    ]);
    assert.deepEqual(await seriousViolations(driver, '.cdk-overlay-container'), [], 'accessibility of the suggestions');
  });

  test('another organisation starts the screen afresh: its own participants, no label, no typed text, the tab "Verfügbar"', async () => {
    await program.sandbox.reset();
    await program.startAs('leitstelle');
    const { app } = program;
    const { driver } = app;
    await openParticipants(app);
    await sendKeys(app, labelInput, 'Atemschutz,', Key.Escape);
    await expectTexts(driver, chosenLabels, ['Atemschutz'], 'Atemschutz chosen');
    const inEvent = await waitForElement(driver, 'app-users mat-button-toggle button', 'Im Ereignis', 'the tab "Im Ereignis"');
    await sendKeys(app, inEvent, Key.Enter);
    await expectTexts(driver, panelNames, ['Markus Weber', 'Stefan Koch'], 'in an event with Atemschutz');
    await sendKeys(app, labelInput, 'Masch', Key.Escape);
    assert.equal(await inputText(driver), 'Masch');

    // The switcher by keyboard: Enter opens its list, the arrow moves to the next, Enter takes it.
    await sendKeys(app, organisationSwitcher, Key.Enter);
    await waitForElement(driver, 'mat-option', 'DRK Kreisverband Musterkreis', 'the list of organisations');
    await pressKeys(app, Key.ArrowDown, Key.Enter);
    await waitForPath(driver, '/2/users');
    await expectTexts(driver, 'app-users mat-button-toggle', badgesInTwo, 'the tabs of organisation 2');
    assert.deepEqual(await texts(driver, chosenTab), ['Verfügbar 2'], 'the tab chosen');
    assert.deepEqual(await texts(driver, chosenLabels), [], 'the labels chosen');
    assert.equal(await inputText(driver), '', 'the typed text');
    await expectTexts(driver, panelNames, availableInTwo, 'the available of organisation 2');

    // A label of organisation 2, chosen from Lena Lorenz's panel, is left behind on the way back too.
    const header = await waitForElement(driver, 'app-users mat-expansion-panel-header', 'Lena Lorenz', 'the panel of Lena Lorenz');
    await sendKeys(app, header, Key.Enter);
    const notfallsanitaeter = await waitForElement(driver, 'app-users .panel-body button', 'Notfallsanitäter', 'the label Notfallsanitäter');
    await sendKeys(app, notfallsanitaeter, Key.Enter);
    await expectTexts(driver, chosenLabels, ['Notfallsanitäter'], 'Notfallsanitäter chosen');

    // Back with the pointer.
    await clickElement(app, organisationSwitcher);
    await clickElement(app, await waitForElement(driver, 'mat-option', 'Feuerwehr Musterstadt', 'the list of organisations'));
    await waitForPath(driver, '/1/users');
    await expectTexts(driver, 'app-users mat-button-toggle', badges, 'the tabs of organisation 1');
    assert.deepEqual(await texts(driver, chosenTab), ['Verfügbar 11'], 'the tab chosen');
    assert.deepEqual(await texts(driver, chosenLabels), [], 'the labels chosen');
    assert.equal(await inputText(driver), '', 'the typed text');
    await expectTexts(driver, panelNames, availableInOne, 'all available of organisation 1');
  });

  test('a failed read is an alert that screen readers announce, and the top bar\'s refresh brings the list back', async () => {
    await program.sandbox.reset();
    const address = await accessibilityBusAddress(program.bus);
    await program.startAs('leitstelle', accessibleProgramEnvironment(address));
    const { app, sandbox } = program;
    const failReads = () => sandbox.failNext({ method: 'GET', path: '/api/v1/users', status: 503, times: 0 });
    // The alerts as a screen reader finds them: WebKit gives ARIA's alert AT-SPI's role "notification".
    const alerts = (page) => findNodes(page, (node) => node.computedRole === 'alert').map(({ role, text, shown }) => ({ role, text, shown }));
    const expectAlert = async (what) => {
      // The query cache tries a read four times, a few seconds in all, before the screen shows the failure.
      const found = await waitForPage(
        address,
        (page) => {
          const shown = alerts(page);
          return shown.length > 0 && shown;
        },
        { timeoutMs: 30000, what },
      );
      assert.deepEqual(found, [{ role: 'notification', text: 'Die Teilnehmer konnten nicht geladen werden.', shown: true }], what);
    };
    const refreshToTheList = async (what) => {
      await sandbox.clearFailures();
      await sendKeys(app, refreshButton, Key.Enter);
      await expectTexts(app.driver, 'app-users mat-button-toggle', badges, what);
      await expectTexts(app.driver, panelNames, availableInOne, what);
    };

    await failReads();
    await openParticipants(app);
    await expectAlert('the alert on opening the screen');
    assert.deepEqual(await seriousViolations(app.driver), [], 'accessibility of the failed screen');
    await refreshToTheList('the list after a refresh');

    await failReads();
    await sendKeys(app, refreshButton, Key.Enter);
    await expectAlert('the alert on a refresh of the list');
    await refreshToTheList('the list after another refresh');
  });
});
