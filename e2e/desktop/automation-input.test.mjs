import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchDesktop, pagePath } from '../lib/desktop.mjs';
import { Key, clickElement, keyStrokes, lettersWithoutKey, pressKeys, sendKeys } from '../lib/input.mjs';
import { waitFor } from '../lib/processes.mjs';

// What the sign-in page shows of the custom-server form, and where the keyboard focus is: on
// the field labelled "URL", on a button (named by its text without the icon) or elsewhere.
const signInPage = (driver) =>
  driver.executeScript(
    `const field = [...document.querySelectorAll('input')]
       .find((input) => [...(input.labels ?? [])].some((label) => label.textContent.trim() === 'URL'));
     const name = (button) => [...button.querySelectorAll('mat-icon')]
       .reduce((text, icon) => text.replace(icon.textContent, ''), button.textContent).trim();
     const button = (text) => [...document.querySelectorAll('button')].find((candidate) => name(candidate) === text);
     const focused = document.activeElement;
     return {
       formOpen: Boolean(field),
       value: field?.value ?? null,
       saveEnabled: button('Speichern') ? !button('Speichern').disabled : null,
       customServerOffered: Boolean(button('Eigenen Server verwenden')),
       focus: focused === field ? 'URL' : focused?.tagName === 'BUTTON' ? name(focused) : focused?.tagName,
     };`,
    [],
  );

// The form opens with the build's default address, whose port a user may not choose; it is
// filled in after the form opens, so typing waits for it.
const defaultAddress = 'https://localhost:8443';
const showsDefault = (page) => page.formOpen && page.value === defaultAddress && page.saveEnabled === false;

const waitForPage = (driver, check, what) =>
  waitFor(async () => check(await signInPage(driver)), { what }).catch(async (error) => {
    error.message += `\nthe page: ${JSON.stringify(await signInPage(driver).catch(() => null))}`;
    throw error;
  });

const button = (driver, name) => driver.findElement('xpath', `//button[contains(normalize-space(.), '${name}')]`);

/** Presses Tab until the focus is on `target` ("URL" or a button's name), at most `limit` times. */
async function tabTo(app, target, limit = 10) {
  const reached = (page) => page.focus === target;
  for (let presses = 0; presses < limit; presses += 1) {
    if (reached(await signInPage(app.driver))) return;
    await pressKeys(app, Key.Tab);
  }
  await waitForPage(app.driver, reached, `the focus on ${target}`);
}

describe('key text for the X keyboard', () => {
  test('key text becomes X key strokes with held modifiers', () => {
    const cases = [
      { text: 'a:/', strokes: ['0x61', '0x3a', '0x2f'] },
      { text: `${Key.Tab}${Key.Enter}${Key.Escape}${Key.ArrowLeft}`, strokes: ['Tab', 'Return', 'Escape', 'Left'] },
      { text: `${Key.Control}a${Key.Null}b`, strokes: ['ctrl+0x61', '0x62'] },
      { text: `${Key.Shift}${Key.Control}x${Key.Shift}y`, strokes: ['shift+ctrl+0x78', 'ctrl+0x79'] },
      { text: 'ü€', strokes: ['0xfc', 'U20AC'] },
    ];
    for (const { text, strokes } of cases) assert.deepEqual(keyStrokes(text), strokes, JSON.stringify(text));
  });
});

describe('real mouse and keyboard input in the program', () => {
  let app;
  before(async () => {
    app = await launchDesktop();
    await waitFor(async () => (await pagePath(app.driver)) === '/login', {
      timeoutMs: 20000,
      what: 'the sign-in page',
    });
  });
  after(async () => {
    await app?.stop();
  });

  test('a click opens the custom-server form, sent keys fill its URL field, a click on "Zurück" closes it', async () => {
    const { driver } = app;
    await clickElement(app, await button(driver, 'Eigenen Server verwenden'));
    await waitForPage(driver, showsDefault, 'the field labelled URL with the default address');

    const field = await driver.findElement('css selector', 'input[type="url"]');
    await sendKeys(app, field, Key.Control, 'a', Key.Null, 'https://localhost');
    await waitForPage(driver, (page) => page.value === 'https://localhost' && page.saveEnabled, '"Speichern" enabled');

    await clickElement(app, await button(driver, 'Zurück'));
    await waitForPage(driver, (page) => !page.formOpen && page.customServerOffered, 'the form to close');
  });

  test('the German letters are typed on keys of their own and reach the page as typed', async () => {
    const { driver } = app;
    // xdotool would otherwise map a spare key to each of them for the moment of its stroke.
    assert.deepEqual(await lettersWithoutKey(), [], "letters without a key on the display's keyboard");
    await clickElement(app, await button(driver, 'Eigenen Server verwenden'));
    await waitForPage(driver, showsDefault, 'the field labelled URL with the default address');

    const typed = 'https://straße.übung/ÄÖÜäöüẞ';
    await sendKeys(app, await driver.findElement('css selector', 'input[type="url"]'), Key.Control, 'a', Key.Null, typed);
    await waitForPage(driver, (page) => page.value === typed, `${JSON.stringify(typed)} in the field`);

    await clickElement(app, await button(driver, 'Zurück'));
    await waitForPage(driver, (page) => !page.formOpen && page.customServerOffered, 'the form to close');
  });

  test('keyboard only: the form opens, takes an address and closes again', async () => {
    const { driver } = app;
    await tabTo(app, 'Eigenen Server verwenden');
    await pressKeys(app, Key.Enter);
    await waitForPage(driver, showsDefault, 'the field labelled URL with the default address');

    await tabTo(app, 'URL');
    await pressKeys(app, Key.Control, 'a', Key.Null, 'https://localhst');
    await waitForPage(driver, (page) => page.value === 'https://localhst' && !page.saveEnabled, 'a refused address');
    // The caret goes back two characters for the missing letter.
    await pressKeys(app, Key.ArrowLeft, Key.ArrowLeft, 'o');
    await waitForPage(driver, (page) => page.value === 'https://localhost' && page.saveEnabled, '"Speichern" enabled');

    await tabTo(app, 'Zurück');
    await pressKeys(app, Key.Enter);
    await waitForPage(driver, (page) => !page.formOpen && page.customServerOffered, 'the form to close');
  });
});
