// What the unit alarm screen (/<organisation>/alarm) shows, read from the page, and ways to
// reach its parts with real input. Shared by the desktop tests and the benchmark.
import { clickElement } from './input.mjs';
import { waitFor } from './processes.mjs';

/** The screen's form as the user sees it, or null while it is not shown. */
export const alarmForm = (driver) =>
  driver.executeScript(
    `const screen = document.querySelector('app-alarm');
     const grid = screen?.querySelector('app-unit-grid');
     if (!grid || !screen.querySelector('input[formcontrolname="newEventName"]') || !screen.querySelector('event-severity-dropdown')) return null;
     const text = (node) => node?.textContent.replace(/\\s+/g, ' ').trim() ?? null;
     const buttons = [...grid.querySelectorAll('button')];
     // A badge as its symbol and its name ("i Information"), else the box's text.
     const shownSeverity = (box) => {
       const parts = box?.querySelectorAll('tw-badge .tw-badge-symbol, tw-badge .tw-badge-text') ?? [];
       return parts.length ? [...parts].map(text).join(' ') : text(box);
     };
     return {
       units: buttons.length,
       chosen: buttons.filter((b) => b.getAttribute('aria-pressed') === 'true').map((b) => text(b.querySelector('.truncate'))),
       event: screen.querySelector('input[formcontrolname="newEventName"]').value,
       text: screen.querySelector('textarea').value,
       counters: [...screen.querySelectorAll('mat-hint')].map(text),
       severity: shownSeverity(screen.querySelector('event-severity-dropdown .mat-mdc-select-value')),
       sendEnabled: ![...screen.querySelectorAll('button')].find((b) => b.textContent.includes('ALARM AUSLÖSEN')).disabled,
     };`,
    [],
  );

/** The form as it stands right after the screen opens, after a sent alarm or a change of organisation. */
export const emptyForm = (units) => ({
  units,
  chosen: [],
  event: '',
  text: '',
  counters: ['0 / 128', '0 / 960'],
  severity: 'Kein Schweregrad',
  sendEnabled: false,
});

/**
 * Marks the first element under `selector` whose text holds `text` (waiting for it), so that
 * real input can aim at it by the selector this returns.
 */
export async function markElement(driver, selector, text = '') {
  await waitFor(
    () =>
      driver.executeScript(
        `const [selector, text] = arguments;
         for (const old of document.querySelectorAll('[data-e2e-target]')) old.removeAttribute('data-e2e-target');
         const element = [...document.querySelectorAll(selector)].find((e) => e.textContent.includes(text));
         element?.setAttribute('data-e2e-target', '');
         return Boolean(element);`,
        [selector, text],
      ),
    { what: `${selector} with "${text}"` },
  );
  return '[data-e2e-target]';
}

/** A real click on the first element under `selector` that holds `text`. */
export async function clickOn(app, selector, text = '') {
  await clickElement(app, await markElement(app.driver, selector, text));
}

/** The button of the unit named `name` in the grid. */
export const unitButton = (name) => ['app-unit-grid button', name];

/** Whether the element with the keyboard focus shows it (:focus-visible), and what it is. */
export const focused = (driver) =>
  driver.executeScript(
    `const element = document.activeElement;
     return { tag: element?.tagName.toLowerCase(), text: element?.textContent.trim().slice(0, 40), visible: element?.matches(':focus-visible') ?? false };`,
    [],
  );
