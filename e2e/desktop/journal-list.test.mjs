import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { describe, test } from 'node:test';
import { seriousViolations } from '../lib/axe.mjs';
import { pagePath } from '../lib/desktop.mjs';
import { Key, pressKeys, sendKeys } from '../lib/input.mjs';
import { waitFor } from '../lib/processes.mjs';
import { openEventsOfOrganisation1 } from '../lib/organisation-journals.mjs';
import { signedInProgramSuite } from '../lib/signed-in-program.mjs';

// Organisation 1 of the demo data: 14 open and 13 closed events, newest first.
const openEvents = openEventsOfOrganisation1;
const closedEvents = [
  'Kaminbrand Lindenweg',
  'Verkehrsunfall K12',
  'Hochwasser Wurm',
  'Brand Papierkorb',
  'Tragehilfe Rettungsdienst',
  'Ölspur Aachener Straße',
  'BMA Seniorenheim',
  'Wespen im Kindergarten',
  'Kellerbrand Gartenstraße',
  'Flächenbrand Feldweg',
  'Einsturzgefahr Scheune',
  'Chlorgasaustritt Freibad',
  'Person im Wasser',
];
// "Kaminbrand Lindenweg" (id 15) began at 14:00 UTC on 28 November 2025, 15:00 in Berlin.
const kaminbrand = { id: 15, startsInBerlin: '28.11.2025 15:00:00' };

const demoFixture = JSON.parse(await readFile(new URL('../../sandbox/fixtures/demo.json', import.meta.url), 'utf8'));
/** The demo data with every event of organisation 1 closed. */
const noOpenEventsFixture = {
  ...demoFixture,
  events: demoFixture.events.map((event) =>
    event.organizationId === 1 ? { ...event, closed: true, endDate: event.endDate ?? event.startDate } : event,
  ),
};

// The list as the user sees it, or null while the screen or its page is not there yet.
const listShown = (driver) =>
  driver.executeScript(
    `const list = document.querySelector('app-journal-list');
     if (!list || list.querySelector('app-query-pending') || !list.querySelector('mat-nav-list')) return null;
     const text = (node) => node?.textContent.replace(/\\s+/g, ' ').trim() ?? null;
     return {
       chosen: text(list.querySelector('mat-button-toggle button[aria-checked="true"] .mat-button-toggle-label-content')?.firstChild),
       badges: [...list.querySelectorAll('.count-badge')].map(text),
       rows: [...list.querySelectorAll('mat-nav-list a .mat-mdc-list-item-title')].map(text),
       empty: text(list.querySelector('mat-nav-list mat-list-item')),
       range: text(list.querySelector('.mat-mdc-paginator-range-label')),
       pageSize: text(list.querySelector('.mat-mdc-paginator-page-size mat-select')),
     };`,
    [],
  );

describe('the journal list in the desktop program', () => {
  const program = signedInProgramSuite();

  /** Starts the program as leitstelle (in Berlin's time zone) and opens the journal of organisation 1. */
  async function openJournalList() {
    await program.startAs('leitstelle', { TZ: 'Europe/Berlin' });
    const driver = program.app.driver;
    await waitFor(async () => /^\/1\//.test(await pagePath(driver)), { timeoutMs: 30000, what: 'a screen of organisation 1' });
    await driver.executeScript(`history.pushState(null, '', '/1/journal'); dispatchEvent(new PopStateEvent('popstate'));`, []);
  }

  /** Waits until the list shows `expected`, and reports the last list seen otherwise. */
  async function expectList(expected, what) {
    let seen;
    await waitFor(
      async () => {
        seen = await listShown(program.app.driver);
        assert.deepEqual(seen, expected);
        return true;
      },
      { timeoutMs: 20000, what },
    ).catch((error) => {
      error.message += `\nlast seen: ${JSON.stringify(seen)}`;
      throw error;
    });
  }

  const page = (chosen, rows, range, pageSize) => ({
    chosen,
    badges: ['14', '13'],
    rows,
    empty: null,
    range,
    pageSize,
  });

  /** Focuses the element and presses the keys. */
  const keysOn = (selector, ...keys) => sendKeys(program.app, selector, ...keys);
  const checkedFilter = 'app-journal-list mat-button-toggle button[aria-checked="true"]';

  test('pages and filters by keyboard, and a row opens the event\'s journal', async () => {
    await program.sandbox.reset();
    await openJournalList();
    await expectList(page('Offen', openEvents.slice(0, 10), 'Seite 1 von 2', '10'), 'the first page of open events');
    assert.deepEqual(await seriousViolations(program.app.driver, 'app-journal-list'), [], 'accessibility of the list');

    await keysOn(checkedFilter, Key.ArrowRight);
    await expectList(page('Geschlossen', closedEvents.slice(0, 10), 'Seite 1 von 2', '10'), 'the first page of closed events');
    await keysOn('app-journal-list .mat-mdc-paginator-navigation-next', Key.Enter);
    await expectList(page('Geschlossen', closedEvents.slice(10), 'Seite 2 von 2', '10'), 'the second page of closed events');

    // Five a page: the select opens on the current size, one up is 5. The paginator keeps the
    // first event shown in view, so the list stays on the event at position 11.
    await keysOn('app-journal-list mat-paginator mat-select', Key.Enter);
    await waitFor(() => program.app.driver.executeScript('return document.querySelector("mat-option") !== null', []), {
      what: 'the page sizes',
    });
    await pressKeys(program.app, Key.ArrowUp, Key.Enter);
    await expectList(page('Geschlossen', closedEvents.slice(10), 'Seite 3 von 3', '5'), 'five closed events a page');
    await keysOn('app-journal-list .mat-mdc-paginator-navigation-previous', Key.Enter);
    await expectList(page('Geschlossen', closedEvents.slice(5, 10), 'Seite 2 von 3', '5'), 'the page before');

    // Another filter starts at its first page and keeps the size.
    await keysOn(checkedFilter, Key.ArrowLeft);
    await expectList(page('Offen', openEvents.slice(0, 5), 'Seite 1 von 3', '5'), 'the first five open events');
    await keysOn(checkedFilter, Key.ArrowRight);
    await expectList(page('Geschlossen', closedEvents.slice(0, 5), 'Seite 1 von 3', '5'), 'the first five closed events');

    const firstRow = await program.app.driver.executeScript(
      `const row = document.querySelector('app-journal-list mat-nav-list a');
       return { href: row.getAttribute('href'), end: row.querySelector('.mat-mdc-list-item-meta').textContent.trim() };`,
      [],
    );
    assert.deepEqual(firstRow, { href: `/1/journal/${kaminbrand.id}`, end: kaminbrand.startsInBerlin });
    await keysOn('app-journal-list mat-nav-list a', Key.Enter);
    await waitFor(async () => (await pagePath(program.app.driver)) === `/1/journal/${kaminbrand.id}`, {
      timeoutMs: 20000,
      what: 'the journal of the event',
    });

    // Coming back starts again with the open events, first page, ten a page.
    await program.app.driver.executeScript('history.back()', []);
    await expectList(page('Offen', openEvents.slice(0, 10), 'Seite 1 von 2', '10'), 'the list as on the first visit');
  });

  test('an organisation without open events says so, counts 0 and offers no pages', async () => {
    await program.sandbox.reset(noOpenEventsFixture);
    await openJournalList();
    await expectList(
      { chosen: 'Offen', badges: ['0', '27'], rows: [], empty: 'Keine Ereignisse vorhanden', range: null, pageSize: null },
      'the empty list of open events',
    );
    assert.deepEqual(await seriousViolations(program.app.driver, 'app-journal-list'), [], 'accessibility of the empty list');

    // The closed ones are still there, a page at a time.
    await keysOn(checkedFilter, Key.ArrowRight);
    await expectList(
      { chosen: 'Geschlossen', badges: ['0', '27'], rows: [...openEvents, ...closedEvents].slice(0, 10), empty: null, range: 'Seite 1 von 3', pageSize: '10' },
      'the closed events',
    );
  });
});
