import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { seriousViolations } from '../lib/axe.mjs';
import { launchDesktop, makeUserHome, pagePath, sandboxTrust, startSessionBus } from '../lib/desktop.mjs';
import { Key, pressKeys, typeInto } from '../lib/input.mjs';
import { startKeyring } from '../lib/keyring.mjs';
import { waitFor } from '../lib/processes.mjs';
import { seedSignIn } from '../lib/signed-in-home.mjs';
import { signedInProgramSuite } from '../lib/signed-in-program.mjs';
import { removeSystemBrowsers } from '../lib/stand-in-handler.mjs';

// Where the keyboard focus is, named as a user hears it (the aria-label, a field's label, else
// the text without the icons' ligatures), and whether the page draws it: an outline, Material's
// focus ring, or the focused state of a form field.
const focusState = (driver) =>
  driver.executeScript(
    `const element = document.activeElement;
     if (!element || element === document.body) return { name: null, shown: false };
     const name = element.getAttribute('aria-label') ?? element.labels?.[0]?.textContent.trim() ??
       [...element.querySelectorAll('mat-icon')].reduce((text, icon) => text.replace(icon.textContent, ''), element.textContent)
         .replace(/\\s+/g, ' ').trim();
     const outlined = (node) => {
       const style = getComputedStyle(node);
       return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;
     };
     const ring = [element, ...element.querySelectorAll('.mat-focus-indicator')]
       .filter((node) => node.classList.contains('mat-focus-indicator'))
       .some((node) => {
         const style = getComputedStyle(node, '::before');
         return style.content !== 'none' && style.display !== 'none' && parseFloat(style.borderTopWidth) > 0;
       });
     const field = element.closest('.mat-mdc-form-field');
     const wrapper = field?.querySelector('.mat-mdc-text-field-wrapper');
     const fieldFocused = element.tagName === 'INPUT' && field?.classList.contains('mat-focused');
     return { name, shown: outlined(element) || ring || Boolean(wrapper && outlined(wrapper)) || Boolean(fieldFocused) };`,
    [],
  );

// A name is the exact text or a pattern.
const named = (focus, name) => (name instanceof RegExp ? name.test(focus.name ?? '') : focus.name === name);

const waitForFocus = (app, name) =>
  waitFor(
    async () => {
      const focus = await focusState(app.driver);
      return named(focus, name) ? focus : false;
    },
    { what: `the focus on ${name}` },
  ).catch(async (error) => {
    error.message += `\nfocus: ${JSON.stringify(await focusState(app.driver).catch(() => null))}`;
    throw error;
  });

/**
 * Presses Tab (Shift+Tab with `back`) until the focus is on `name`, at most `limit` times, and
 * checks that the focus is drawn there.
 */
async function tabTo(app, name, { back = false, limit = 12 } = {}) {
  for (let presses = 0; presses < limit && !named(await focusState(app.driver), name); presses += 1)
    await pressKeys(app, ...(back ? [Key.Shift, Key.Tab, Key.Null] : [Key.Tab]));
  const focus = await waitForFocus(app, name);
  assert.ok(focus.shown, `the focus on ${name} is not drawn`);
}

const waitForPath = (app, expected) =>
  waitFor(async () => (await pagePath(app.driver)) === expected, { timeoutMs: 30000, what: `the page at ${expected}` }).catch(
    async (error) => {
      error.message += `\nat ${await pagePath(app.driver).catch(() => '?')}`;
      throw error;
    },
  );

const shown = (driver, selector) => driver.executeScript('return Boolean(document.querySelector(arguments[0]))', [selector]);
const waitForShown = (app, selector, what, expected = true) =>
  waitFor(async () => (await shown(app.driver, selector)) === expected, { timeoutMs: 20000, what });

// The drawer has ended its slide (the class comes at once, the slide after it).
const drawerAt = (app, open) =>
  waitFor(
    () =>
      app.driver.executeScript(
        `const drawer = document.querySelector('mat-sidenav');
         return drawer?.classList.contains('mat-drawer-opened') === arguments[0] && !drawer.classList.contains('mat-drawer-animating');`,
        [open],
      ),
    { what: `the drawer ${open ? 'open' : 'closed'}` },
  );

const eventReads = async (sandbox) =>
  (await sandbox.recorded()).requests.filter((r) => r.method === 'GET' && r.path === '/api/v1/events').length;

// The avatar's button, named after the initials it shows.
const userMenu = /^[A-Z]{2} – Benutzermenü$/;

describe('the signed-in frame with the keyboard alone', () => {
  const program = signedInProgramSuite();

  test('drawer, reload, organisation switcher and user menu lead to the sign-out, and the sign-in page takes a server address', async (t) => {
    // Without a browser the sign-out ends in the program, so the test follows it to the sign-in
    // page. The sign-out protects the stored entries: a keyring that is open already keeps the
    // keyring's own password prompt (which would take the keyboard) away.
    program.dirs = await makeUserHome();
    const bus = await startSessionBus();
    t.after(() => bus.stop());
    const keyring = await startKeyring({ bus, dirs: program.dirs });
    await removeSystemBrowsers(program.dirs);
    await seedSignIn({ sandbox: program.sandbox, dirs: program.dirs, account: 'leitstelle' });
    program.app = await launchDesktop({ bus, dirs: program.dirs, env: { ...keyring.env, ...sandboxTrust(program.sandbox) } });
    const { app, sandbox } = program;
    await waitForPath(app, '/1/dashboard');
    await waitForShown(app, 'app-dashboard a', 'the overview cards');

    // The drawer: Enter opens it with the focus inside, Escape closes it and gives the focus
    // back, Enter on an entry goes there and closes it.
    await tabTo(app, 'Menü');
    await pressKeys(app, Key.Enter);
    await drawerAt(app, true);
    assert.deepEqual(await seriousViolations(app.driver), [], 'accessibility with the drawer open');
    await waitForFocus(app, 'Übersicht');
    await pressKeys(app, Key.Escape);
    await drawerAt(app, false);
    await waitForFocus(app, 'Menü');
    await pressKeys(app, Key.Enter);
    await drawerAt(app, true);
    await tabTo(app, 'Einsatztagebuch');
    await pressKeys(app, Key.Enter);
    await waitForPath(app, '/1/journal');
    await drawerAt(app, false);
    await waitForFocus(app, 'Menü');

    // The reload control runs the journal list's refresh: its events are read again.
    await waitFor(async () => (await eventReads(sandbox)) > 0, { timeoutMs: 20000, what: 'the first read of the events' });
    const before = await eventReads(sandbox);
    await tabTo(app, 'Aktualisieren');
    await pressKeys(app, Key.Enter);
    await waitFor(async () => (await eventReads(sandbox)) > before, { what: 'the events read again' });

    // The organisation switcher: Enter opens its list, the arrow moves to the next, Enter takes it.
    await tabTo(app, 'Organisation', { back: true });
    await pressKeys(app, Key.Enter);
    await waitForShown(app, 'mat-option', 'the list of organisations');
    await pressKeys(app, Key.ArrowDown, Key.Enter);
    await waitForPath(app, '/2/journal');
    await waitForFocus(app, 'Organisation');

    // The user menu opens with Enter and with Space and takes the focus; Escape gives it back.
    await tabTo(app, userMenu);
    for (const key of [Key.Enter, Key.Space]) {
      await pressKeys(app, key);
      const first = await waitFor(
        async () => {
          const focus = await focusState(app.driver);
          return (await shown(app.driver, '.mat-mdc-menu-panel')) && focus.name === 'Lena Lorenz' ? focus : false;
        },
        { what: 'the user menu with the focus on its first item' },
      );
      assert.ok(first.shown, 'the focus on the first item is not drawn');
      if (key === Key.Enter) {
        assert.deepEqual(await seriousViolations(app.driver, '.cdk-overlay-container'), [], 'accessibility of the user menu');
        await pressKeys(app, Key.Escape);
        await waitForShown(app, '.mat-mdc-menu-panel', 'the user menu to close', false);
        const back = await waitForFocus(app, userMenu);
        assert.ok(back.shown, 'the focus back on the avatar is not drawn');
      }
    }
    await pressKeys(app, Key.ArrowDown);
    assert.ok((await waitForFocus(app, 'Ausloggen')).shown, 'the focus on "Ausloggen" is not drawn');
    await pressKeys(app, Key.Enter);
    await waitForPath(app, '/login');

    // The sign-in page: the custom-server form opens, takes an address and closes with "Zurück".
    await waitForShown(app, 'app-login', 'the sign-in page');
    await tabTo(app, 'Eigenen Server verwenden');
    await pressKeys(app, Key.Enter);
    const field = 'app-login input[type="url"]';
    await waitFor(() => app.driver.executeScript('return document.querySelector(arguments[0])?.value === "https://localhost:8443"', [field]), {
      what: 'the URL field with the default address',
    });
    // The focus goes on into the form, to the field.
    await waitForFocus(app, 'URL');
    await pressKeys(app, Key.Control, 'a', Key.Null, 'https://localhost');
    await waitFor(
      () =>
        app.driver.executeScript(
          `const save = [...document.querySelectorAll('app-login button')].find((b) => b.textContent.includes('Speichern'));
           return document.querySelector(arguments[0]).value === 'https://localhost' && save && !save.disabled;`,
          [field],
        ),
      { what: '"Speichern" enabled for https://localhost' },
    );
    assert.deepEqual(await seriousViolations(app.driver), [], 'accessibility of the custom-server form');
    await tabTo(app, 'Speichern');
    await tabTo(app, 'Zurück', { back: true });
    await pressKeys(app, Key.Enter);
    await waitForShown(app, field, 'the form to close', false);
    assert.ok((await waitForFocus(app, 'Eigenen Server verwenden')).shown, 'the focus back on "Eigenen Server verwenden" is not drawn');
  });

  test('leaving a written alarm through the drawer asks first: Escape stays, Tab and Enter discard', async () => {
    await program.startAs('leitstelle');
    const { app } = program;
    await waitForPath(app, '/1/dashboard');
    await waitForShown(app, 'app-dashboard a', 'the overview cards');
    await tabTo(app, 'Menü');
    await pressKeys(app, Key.Enter);
    await drawerAt(app, true);
    await tabTo(app, 'Einheiten alarmieren');
    await pressKeys(app, Key.Enter);
    await waitForPath(app, '/1/alarm');
    await waitForShown(app, 'app-alarm textarea', 'the alarm form');
    await typeInto(app, 'app-alarm textarea', 'Brand in Halle 3');

    const leaveByDrawer = async () => {
      await tabTo(app, 'Menü', { back: true, limit: 60 });
      await pressKeys(app, Key.Enter);
      await drawerAt(app, true);
      await tabTo(app, 'Übersicht');
      await pressKeys(app, Key.Enter);
      const question = await waitFor(
        async () => {
          const focus = await focusState(app.driver);
          return (await shown(app.driver, 'mat-dialog-container')) && focus.name === 'Abbrechen' ? focus : false;
        },
        { timeoutMs: 20000, what: 'the question with the focus on "Abbrechen"' },
      );
      assert.ok(question.shown, 'the focus on "Abbrechen" is not drawn');
    };

    await leaveByDrawer();
    await pressKeys(app, Key.Escape);
    await waitForShown(app, 'mat-dialog-container', 'the question to close', false);
    assert.equal(await pagePath(app.driver), '/1/alarm');
    assert.equal(await app.driver.executeScript("return document.querySelector('app-alarm textarea').value", []), 'Brand in Halle 3');

    await leaveByDrawer();
    await tabTo(app, 'Verwerfen');
    await pressKeys(app, Key.Enter);
    await waitForPath(app, '/1/dashboard');
  });
});
