import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { seriousViolations } from '../lib/axe.mjs';
import { pagePath, setDesktopColorScheme } from '../lib/desktop.mjs';
import { Key, sendKeys } from '../lib/input.mjs';
import { waitForElement } from '../lib/page-elements.mjs';
import { waitFor } from '../lib/processes.mjs';
import { signedInProgramSuite } from '../lib/signed-in-program.mjs';

// Organisation 1 of the demo data has 12 units, 9 of them with a position: three Mitte units
// within a few metres (one group), LF 20 Nord and MTF Nord (another group) and four lone units.
// Dekon-P, Wechsellader and Ärztlicher Leiter have no position. Fitted into the program's window,
// the renderer draws the Mitte group and Kommandowagen, 600 m apart, as one count of 2: the group
// counts as one.
const markers = 'app-units-map .count, app-units-map app-unit-marker';
const mitteGroup = 'HLF 20 Mitte 2 DLK 23/12 Mitte 2 ELW 1 Mitte 1';
const fittedMarkers = ['2', 'Anhänger Ölsperre –', 'GW-Gefahrgut C', 'LF 20 Nord 2 MTF Nord 6', 'TLF 4000 Mitte 4'];
const allUnits = [
  'HLF 20 Mitte',
  'DLK 23/12 Mitte',
  'ELW 1 Mitte',
  'TLF 4000 Mitte',
  'LF 20 Nord',
  'MTF Nord',
  'GW-Gefahrgut',
  'Dekon-P',
  'Kommandowagen',
  'Wechsellader',
  'Anhänger Ölsperre',
  'Ärztlicher Leiter',
];

/** The texts of the elements under `selector`, each the words of its text nodes joined by a space. */
const texts = (driver, selector) =>
  driver.executeScript(
    `return [...document.querySelectorAll(arguments[0])].map((element) => {
       const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
       const words = [];
       while (walker.nextNode()) words.push(walker.currentNode.textContent.trim());
       return words.filter(Boolean).join(' ').replace(/\\s+/g, ' ');
     });`,
    [selector],
  );

const sortedTexts = async (driver, selector) => (await texts(driver, selector)).sort();

/** Waits until `read()` gives `expected`, then asserts it. */
async function expectValue(read, expected, what) {
  await waitFor(async () => JSON.stringify(await read()) === JSON.stringify(expected), { timeoutMs: 30000, what }).catch(() => undefined);
  assert.deepEqual(await read(), expected, what);
}

/** Where the page grouped the units of each read: 'worker' or 'page' (see UnitsComponent). */
const unitsGroupedIn = (driver) =>
  driver.executeScript(`return performance.getEntriesByName('unit-data', 'measure').map((entry) => entry.detail?.groupedIn ?? null)`, []);

const mapStyle = (driver) => driver.executeScript(`return document.querySelector('app-units-map')?.dataset.mapStyle ?? null`, []);

/**
 * What the map's canvas shows (its drawing buffer is kept): the share of opaque pixels and their
 * mean brightness, sampled on a grid. Without a base map the canvas stays clear.
 */
const canvasLook = (driver) =>
  driver.executeScript(
    `const source = document.querySelector('app-units-map canvas.maplibregl-canvas');
     if (!source || source.width === 0) return null;
     const copy = document.createElement('canvas');
     copy.width = source.width; copy.height = source.height;
     const context = copy.getContext('2d');
     context.drawImage(source, 0, 0);
     const { data } = context.getImageData(0, 0, copy.width, copy.height);
     let opaque = 0, brightness = 0, samples = 0;
     for (let y = 0; y < copy.height; y += 16) for (let x = 0; x < copy.width; x += 16) {
       const i = (y * copy.width + x) * 4;
       samples++;
       if (data[i + 3] > 200) { opaque++; brightness += (data[i] + data[i + 1] + data[i + 2]) / 3; }
     }
     return { opaque: opaque / samples, brightness: opaque ? brightness / opaque : 0 };`,
    [],
  );

/** Waits until the canvas shows a drawn base map that is light (or dark). */
function waitForBaseMap(driver, look, what) {
  return waitFor(
    async () => {
      const seen = await canvasLook(driver);
      return seen !== null && seen.opaque > 0.95 && (look === 'light' ? seen.brightness > 170 : seen.brightness < 90);
    },
    { timeoutMs: 30000, what },
  );
}

async function openUnits(program) {
  const { driver } = program.app;
  await waitFor(() => driver.executeScript(`return !!document.querySelector('app-dashboard a[href="/1/units"]')`, []), {
    timeoutMs: 20000,
    what: 'the overview card',
  });
  await sendKeys(program.app, 'app-dashboard a[href="/1/units"]', Key.Enter);
  await waitFor(async () => (await pagePath(driver)) === '/1/units', { timeoutMs: 20000, what: 'the units screen' });
}

describe('the units in the desktop program', () => {
  const program = signedInProgramSuite();

  test('nearby units share one marker, the list holds every unit, and the keyboard reaches both', async () => {
    await program.sandbox.reset();
    await program.startAs('leitstelle');
    const { driver } = program.app;
    await openUnits(program);

    await expectValue(() => sortedTexts(driver, markers), fittedMarkers, 'a box per group, a pill per lone unit, a count where the renderer merged');
    assert.deepEqual(await texts(driver, 'app-units mat-button-toggle'), ['Karte 9', 'Status 12'], 'the views with their counts');
    // The program's policy lets the page start a worker from the program's own files.
    assert.deepEqual(await unitsGroupedIn(driver), ['worker'], 'the units grouped away from the main thread');
    await waitForBaseMap(driver, 'light', 'the light base map');
    assert.deepEqual(await seriousViolations(driver, 'app-units'), [], 'accessibility of the map');

    // Enter on the count zooms in: the Mitte group becomes one box listing its units in order.
    await sendKeys(program.app, 'app-units-map button.count', Key.Enter);
    await waitFor(async () => (await texts(driver, markers)).includes(mitteGroup), { timeoutMs: 30000, what: 'the Mitte group' });
    assert.ok((await texts(driver, markers)).includes('Kommandowagen 1'), 'Kommandowagen on its own');

    // Enter on the group flies close to it: the units far away leave the view.
    const mitte = await waitForElement(driver, 'app-units-map .marker-button', 'HLF 20 Mitte', 'the Mitte group', 30000);
    await sendKeys(program.app, mitte, Key.Enter);
    await waitFor(async () => !(await texts(driver, markers)).some((text) => text.includes('TLF 4000 Mitte')), {
      timeoutMs: 30000,
      what: 'the view close to the Mitte group',
    });
    assert.ok((await texts(driver, markers)).includes(mitteGroup));
    assert.deepEqual(await texts(driver, 'app-units-map .count'), [], 'no count badge for a group of nearby units');
    await sendKeys(program.app, 'app-units-map button[aria-label="Alle Einheiten zeigen"]', Key.Enter);
    await expectValue(() => sortedTexts(driver, markers), fittedMarkers, 'all units in view again');

    const status = await waitForElement(driver, 'app-units mat-button-toggle button', 'Status', 'the status view', 30000);
    await sendKeys(program.app, status, Key.Enter);
    await expectValue(() => texts(driver, 'app-units mat-panel-title > span:first-child'), allUnits, 'every unit, those without a position too');
    const oilBarrier = await waitForElement(driver, 'app-units mat-expansion-panel-header', 'Anhänger Ölsperre', 'the panel of the oil barrier', 30000);
    await sendKeys(program.app, oilBarrier, Key.Enter);
    await waitForElement(driver, 'app-units mat-expansion-panel mat-list-item', 'Externe ID', 'the details of the oil barrier', 30000);
    assert.deepEqual(await seriousViolations(driver, 'app-units'), [], 'accessibility of the list');
  });

  test('a failed read leaves the map without markers and fit button until the reload control reads again', async () => {
    await program.sandbox.reset();
    await program.sandbox.failNext({ method: 'GET', path: '/api/v1/units', status: 503, times: 0 });
    await program.startAs('leitstelle');
    const { driver } = program.app;
    await openUnits(program);

    // The read and its three retries fail; then the progress bar goes and nothing else comes.
    const unitReads = async () => (await program.sandbox.recorded()).requests.filter((r) => r.path === '/api/v1/units').length;
    await waitFor(async () => (await unitReads()) >= 4, { timeoutMs: 40000, what: 'the read and its retries' });
    await waitFor(async () => (await texts(driver, 'app-units mat-progress-bar')).length === 0, { timeoutMs: 20000, what: 'the end of the load' });
    assert.deepEqual(await texts(driver, markers), []);
    assert.deepEqual(await texts(driver, 'app-units-map button[aria-label="Alle Einheiten zeigen"]'), [], 'no fit button without units');
    assert.deepEqual(await texts(driver, 'app-units mat-button-toggle'), ['Karte 0', 'Status 0']);

    await program.sandbox.clearFailures();
    await sendKeys(program.app, 'app-units-map button[aria-label="Einheiten neu laden"]', Key.Enter);
    await expectValue(() => sortedTexts(driver, markers), fittedMarkers, 'the units after the reload');
    await waitForElement(driver, 'app-units-map button', 'fit_screen', 'the fit button', 30000);
  });

  test('follows the desktop into dark mode, and keeps the units when the tile service fails', async () => {
    await program.sandbox.reset();
    await program.startAs('leitstelle', { GSETTINGS_BACKEND: 'keyfile' });
    const { driver } = program.app;
    await openUnits(program);
    await waitForBaseMap(driver, 'light', 'the light base map');

    await setDesktopColorScheme(program.dirs, 'prefer-dark');
    await expectValue(() => mapStyle(driver), 'dark', 'the dark style');
    await waitForBaseMap(driver, 'dark', 'the dark base map');

    // New tiles fail: the units stay, on a plain background, with a notice.
    await program.sandbox.failNext({ path: '/tiles/*', status: 503, times: 0 });
    await sendKeys(program.app, 'app-units-map button[aria-label="Vergrößern"]', Key.Enter);
    await expectValue(() => texts(driver, 'app-units-map .notice'), ['Grundkarte nicht erreichbar – die Einheiten werden ohne Karte gezeigt.'], 'the notice');
    assert.equal(await mapStyle(driver), 'plain');
    await waitFor(async () => (await texts(driver, markers)).length > 0, { timeoutMs: 30000, what: 'the units on the plain map' });

    await program.sandbox.clearFailures();
    await expectValue(() => texts(driver, 'app-units-map .notice'), [], 'the notice gone once the tiles answer');
    assert.equal(await mapStyle(driver), 'dark');
    await waitForBaseMap(driver, 'dark', 'the dark base map again');
  });
});
