import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchDesktop, makeUserHome, shellOrigin, startSessionBus, waitForAppReady } from '../lib/desktop.mjs';
import { waitFor } from '../lib/processes.mjs';
import { bridgeCall } from '../lib/bridge.mjs';
import { installStandInHandler } from '../lib/stand-in-handler.mjs';

// A main-button click as a user makes it (WebKitGTK's driver offers no pointer input here).
const click = (driver, selector, modifiers = {}) =>
  driver.executeScript(
    `const [selector, modifiers] = arguments;
     document.querySelector(selector).dispatchEvent(
       new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...modifiers }));`,
    [selector, modifiers],
  );

describe('the shell services the page can reach', () => {
  let bus;
  let dirs;
  let app;
  let handler;
  before(async () => {
    bus = await startSessionBus();
    dirs = await makeUserHome();
    handler = await installStandInHandler(dirs);
    app = await launchDesktop({ bus, dirs });
  });
  after(async () => {
    await app?.stop();
    await bus?.stop();
  });

  test('the page values are there before the page runs, and cannot be changed', async () => {
    const values = await app.driver.executeScript(
      `'use strict';
       let replaced = false;
       try { window.__TARNWELL_SHELL__ = false; replaced = window.__TARNWELL_SHELL__ !== true; } catch { }
       return { shell: window.__TARNWELL_SHELL__, os: window.__TARNWELL_OS__, replaced };`,
      [],
    );
    assert.equal(values.shell, true);
    assert.equal(values.replaced, false);
    assert.equal(values.os.type, 'linux');
    assert.equal(values.os.family, 'unix');
    assert.equal(values.os.eol, '\n');
    assert.equal(values.os.hostname, undefined);
  });

  test('web and mail addresses go to the desktop default handler, others are refused', async () => {
    const { driver } = app;
    assert.deepEqual(await bridgeCall(driver, 'opener:open_url', { url: 'https://example.org/hilfe' }), { value: null });
    assert.deepEqual(await bridgeCall(driver, 'opener:open_url', { url: 'file:///etc/passwd' }), {
      failure: 'Not allowed to open url file:///etc/passwd',
    });
    await waitFor(async () => (await handler.opened()).includes('https://example.org/hilfe'), {
      what: 'the stand-in handler to be started',
    });
  });

  test('a new-window link to another origin opens in the browser; a plain one does not', async () => {
    const { driver } = app;
    await driver.executeScript(
      `document.body.insertAdjacentHTML('beforeend',
         '<a id="external" href="https://example.org/neu" target="_blank">neu</a>' +
         '<a id="modified" href="mailto:leitstelle@example.org">mail</a>' +
         '<a id="plain" href="https://example.org/plain">plain</a>');
       // Runs after the shell's own click listener (added before the page's scripts): it
       // notes whether the shell took the link over, and keeps the view on the page.
       window.__takenOver = {};
       window.addEventListener('click', (event) => {
         window.__takenOver[event.target.id] = event.defaultPrevented;
         event.preventDefault();
       });`,
      [],
    );
    await click(driver, '#plain');
    await click(driver, '#external');
    await click(driver, '#modified', { ctrlKey: true });
    assert.deepEqual(await driver.executeScript('return window.__takenOver', []), {
      plain: false,
      external: true,
      modified: true,
    });
    await waitFor(
      async () => {
        const opened = await handler.opened();
        return opened.includes('https://example.org/neu') && opened.includes('mailto:leitstelle@example.org');
      },
      { what: 'the links to open in the default programs' },
    );
    assert.equal((await handler.opened()).includes('https://example.org/plain'), false);
  });

  test('operations outside the permission set are refused by name', async () => {
    const { driver } = app;
    for (const command of ['window:close', 'process:exit', 'os:hostname', 'window:set_position']) {
      assert.deepEqual(await bridgeCall(driver, command), { failure: `${command} not allowed on window main` });
    }
    assert.equal((await bridgeCall(driver, 'app:name')).value, 'Orvane');
    assert.equal((await bridgeCall(driver, 'os:os_type')).value, 'linux');
  });

  test('arguments of another shape are refused with one text naming the call and the member', async () => {
    const { driver } = app;
    const refusals = [
      ['window:title', { label: 5 }, 'label cannot be number'],
      ['store:get', { rid: '1', key: 'baseURL' }, 'rid must be a whole number from 0 to 4294967295, not "1"'],
      ['http:prepare', { clientConfig: { method: 'GET', url: 'https://localhost/', headers: [['accept']] } },
        'clientConfig.headers must be a list of name-value pairs'],
      ['opener:open_url', {}, 'url is missing'],
    ];
    for (const [command, args, detail] of refusals) {
      assert.deepEqual(await bridgeCall(driver, command, args), {
        failure: `invalid arguments for ${command}: ${detail}`,
      });
    }
    assert.deepEqual(await bridgeCall(driver, 'window:title', { label: 'main' }), { value: 'Tarnwell Orvane' });
    assert.deepEqual(await bridgeCall(driver, 'window:title', { label: 'settings' }), {
      failure: 'window not found: settings',
    });
  });

  test('a top-level document that is not the shell’s finds no bridge at all', async () => {
    const { driver } = app;
    await driver.navigateTo('about:blank');
    // Neither the bridge object nor the message handler behind it exists in a foreign
    // document: the shell's end of the bridge is put into its own documents only.
    const found = await driver.executeScript(
      `return { ipc: typeof window.__TARNWELL_IPC__, shell: typeof window.__TARNWELL_SHELL__,
                webkit: typeof window.webkit };`,
      [],
    );
    assert.deepEqual(found, { ipc: 'undefined', shell: 'undefined', webkit: 'undefined' });
    await driver.navigateTo(`${shellOrigin}/`);
    await waitForAppReady(driver);
    assert.equal((await bridgeCall(driver, 'app:name')).value, 'Orvane');
  });
});
