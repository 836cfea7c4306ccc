import assert from 'node:assert/strict';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import { seriousViolations } from '../lib/axe.mjs';
import { pagePath, repositoryRoot, setDesktopColorScheme, waitForAppReady } from '../lib/desktop.mjs';
import { clickElement } from '../lib/input.mjs';
import { waitForElement } from '../lib/page-elements.mjs';
import { waitFor } from '../lib/processes.mjs';
import { signedInProgramSuite } from '../lib/signed-in-program.mjs';

// The sandbox's odd-records data: records as the real service may send them, with fields left
// out or null, and in every list one record that cannot be read (its name starts "Unlesbar").
// Every screen opens with the other records; an unreadable time shows "–".
const fixture = path.join(repositoryRoot, 'sandbox', 'fixtures', 'odd-records.json');
const time = '\\d\\d\\.\\d\\d\\.2026 \\d\\d:\\d\\d:\\d\\d';

const script = (driver, body, ...args) => driver.executeScript(body, args);
/** The screen's text, its words joined by single blanks. */
const screenText = (driver, selector) =>
  script(driver, `return (document.querySelector(arguments[0])?.innerText ?? '').replace(/\\s+/g, ' ')`, selector);

/** A link inside the running page, as the program's drawer would follow it. */
const follow = (driver, address) =>
  script(driver, `history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, address);

const screens = [
  {
    address: '/1/quick-actions',
    screen: 'app-quick-actions',
    // The group "default" and the one of the quick action without a group, opened.
    opens: ['app-quick-actions mat-expansion-panel-header', ''],
    shows: ['Standard campaign Alarm Sonderfeld', 'notifications Ohne Gruppe'],
  },
  {
    address: '/1/alarm',
    screen: 'app-alarm',
    shows: ['Löschzug Sonderfeld', 'HLF Sonderfeld', 'MTW Sonderfeld', 'ELW ohne Angaben'],
  },
  {
    address: '/1/journal',
    screen: 'app-journal-list',
    shows: ['Einsatz mit Lücken', 'Beginn unlesbar –'],
  },
  {
    address: '/1/journal/1',
    screen: 'app-journal-event',
    shows: [
      'Schreibzugriff durch Gelöschter Teilnehmer erlangt',
      'Lage vor Ort unübersichtlich.',
      'Eintrag ohne Verfasser.',
      'Verfasser mit Lücken.',
      'Zeit unlesbar.',
      'Letzter lesbarer Eintrag.',
    ],
    // In the order the service sends them: the author line under each entry.
    matches: new RegExp(
      `Eintrag ohne Verfasser\\. Unbekannt, ${time} .*Verfasser mit Lücken\\. lea\\.luecke@sonderfeld\\.example, ${time} .*Zeit unlesbar\\. Paul Punkt, – `,
    ),
  },
  {
    address: '/1/users',
    screen: 'app-users',
    shows: ['Sina Sonder', 'Paul Punkt'],
  },
  {
    address: '/1/units',
    screen: 'app-units',
    // Two of the three units have a position; the list is the second view.
    opens: ['app-units app-counted-toggle-group button', 'Status'],
    shows: ['Karte 2', 'Status 4', 'HLF Sonderfeld', 'ELW ohne Angaben', 'MTW Sonderfeld', 'RTW ohne Statusfarbe'],
  },
];

describe('records as the real service may send them, in the desktop program', () => {
  const program = signedInProgramSuite();
  before(() => program.sandbox.reset(fixture));

  test('every screen opens with the records it can read and leaves out only the unreadable ones', async () => {
    const app = await program.startAs('sonder', { GSETTINGS_BACKEND: 'keyfile' });
    const { driver } = app;
    await waitForAppReady(driver);
    // No default organisation (null) and an unreadable second one: the frame opens the first.
    await waitFor(async () => /^\/1\//.test(await pagePath(driver)), { timeoutMs: 20000, what: 'the start in organisation 1' });
    await waitForElement(driver, 'header mat-select', 'Kreis Sonderfeld', 'the organisation in the switcher');

    for (const { address, screen, opens, shows, matches } of screens) {
      await follow(driver, address);
      if (opens) {
        const [selector, withText] = opens;
        await waitForElement(driver, selector, withText, `what ${address} opens`);
        const targets = await script(driver, 'return [...document.querySelectorAll(arguments[0])].filter((e) => e.textContent.includes(arguments[1]))', selector, withText);
        for (const target of targets) await clickElement(app, target);
      }
      const complete = async () => {
        const text = await screenText(driver, screen);
        return shows.every((record) => text.includes(record)) && (!matches || matches.test(text));
      };
      await waitFor(complete, { timeoutMs: 20000, what: `the records of ${address}` }).catch(() => undefined);
      const text = await screenText(driver, screen);
      for (const record of shows) assert.ok(text.includes(record), `${address} shows "${record}": ${text}`);
      if (matches) assert.match(text, matches, address);
      assert.doesNotMatch(text, /Unlesbar/, `${address} leaves the unreadable record out`);
    }

    // A unit sent without description and external id opens to "Externe ID" over "–".
    const header = await waitForElement(driver, 'app-units-status-list mat-expansion-panel-header', 'ELW ohne Angaben', 'the unit');
    await clickElement(app, header);
    const panel = () =>
      script(
        driver,
        `const header = [...document.querySelectorAll('app-units-status-list mat-expansion-panel')].find((p) => p.textContent.includes('ELW ohne Angaben'));
         return (header?.querySelector('.mat-expansion-panel-body')?.innerText ?? '').replace(/\\s+/g, ' ').trim();`,
      );
    await waitFor(async () => (await panel()).includes('Externe ID'), { timeoutMs: 10000, what: 'the opened unit' });
    assert.match(await panel(), /Externe ID –$/);

    // A status without a colour has no chip colour of its own: its text reads on the card in
    // the dark as in the light.
    for (const scheme of ['prefer-dark', 'prefer-light']) {
      await setDesktopColorScheme(program.dirs, scheme);
      const dark = scheme === 'prefer-dark';
      await waitFor(() => script(driver, `return matchMedia('(prefers-color-scheme: dark)').matches === arguments[0]`, dark), {
        timeoutMs: 15000,
        what: `the page ${scheme}`,
      });
      assert.deepEqual(await seriousViolations(driver, 'app-units-status-list'), [], scheme);
    }
  });
});
