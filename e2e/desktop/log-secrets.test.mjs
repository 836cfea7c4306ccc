import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { startSandbox } from '../../sandbox/harness.mjs';
import { launchDesktop, makeUserHome, pagePath, programPath, sandboxTrust, startSessionBus } from '../lib/desktop.mjs';
import { bridgeCall } from '../lib/bridge.mjs';
import { startKeyring } from '../lib/keyring.mjs';
import { waitFor } from '../lib/processes.mjs';
import { installStandInHandler, removeSystemBrowsers } from '../lib/stand-in-handler.mjs';

const standInBrowser = fileURLToPath(new URL('../lib/stand-in-browser.mjs', import.meta.url));

const click = (driver, selector, text = '') =>
  driver.executeScript(
    `const [selector, text] = arguments;
     const element = [...document.querySelectorAll(selector)].find((e) => e.textContent.includes(text));
     if (!element) return false;
     element.click();
     return true;`,
    [selector, text],
  );

// The query values of every address in the stand-in browser's log that it visited or handed
// to the program: the sign-in's state, nonce and code challenge, the code, the end-session
// state and id_token_hint.
function queryValues(browserLog) {
  const values = new Map();
  for (const [, address] of browserLog.matchAll(/^(?:visit|open) (\S+)$/gm)) {
    for (const [name, value] of new URL(address).searchParams) {
      if (!['client_id', 'response_type', 'scope', 'redirect_uri', 'post_logout_redirect_uri', 'audience',
        'code_challenge_method', 'iss'].includes(name)) values.set(`${name} (${new URL(address).pathname})`, value);
    }
  }
  return values;
}

// The sign-in's entries in the settings store as the page's client keeps them, unprotected.
async function storedSignIn(driver) {
  const store = await bridgeCall(driver, 'store:open', { path: 'store.json', options: { autoSave: true } });
  const entries = await bridgeCall(driver, 'store:entries', { rid: store.value });
  const values = new Map();
  for (const [key, value] of entries.value ?? []) {
    if (!key.startsWith('oidc.') || typeof value !== 'string') continue;
    const plain = await bridgeCall(driver, 'store:unprotect', { value });
    if (typeof plain.value === 'string') values.set(key, plain.value);
  }
  return values;
}

describe('the program’s log across a sign-in and a sign-out', () => {
  let sandbox;
  let bus;
  let dirs;
  let app;
  let browserLogFile;
  before(async () => {
    sandbox = await startSandbox({ port: 8443 });
    bus = await startSessionBus();
    dirs = await makeUserHome();
    const keyring = await startKeyring({ bus, dirs });
    // First no browser at all: the sign-in's address stays with the program.
    await removeSystemBrowsers(dirs);
    browserLogFile = path.join(dirs.home, 'browser.log');
    app = await launchDesktop({
      bus,
      dirs,
      env: {
        ...keyring.env,
        ...sandboxTrust(sandbox),
        ORVANE_TEST_ACCOUNT: 'leitstelle',
        ORVANE_TEST_PROGRAM: programPath,
        ORVANE_TEST_BROWSER_LOG: browserLogFile,
      },
    });
  });
  after(async () => {
    await app?.stop();
    await bus?.stop();
    await sandbox?.stop();
  });

  const browserLog = () => fs.readFile(browserLogFile, 'utf8').catch(() => '');

  test('holds none of the values that sign in or out: code, state, nonce, code challenge, tokens', async () => {
    const { driver } = app;
    await waitFor(async () => (await pagePath(driver)) === '/login', { timeoutMs: 20000, what: 'the sign-in page' });
    await waitFor(() => click(driver, 'button, a', 'Mit Tarnwell anmelden'), { what: 'the sign-in button' });
    const unopened = await waitFor(
      () =>
        driver.executeScript(
          `const notice = [...document.querySelectorAll('[role="alert"]')]
             .find((element) => element.textContent.includes('Der Browser konnte nicht geöffnet werden'));
           return notice?.querySelector('.unopened-address')?.textContent.trim() || false;`,
          [],
        ),
      { what: 'the notice that the browser could not be opened' },
    );

    // Then the stand-in browser, which signs in and sends the answer back.
    await installStandInHandler(dirs, { schemes: ['http', 'https'], exec: standInBrowser });
    // The desktop reads its handlers again when their folder changes: until then a sign-in
    // still meets the missing browser.
    await waitFor(
      async () => {
        await click(driver, 'button, a', 'Mit Tarnwell anmelden');
        await new Promise((resolve) => setTimeout(resolve, 4000));
        return /^visit /m.test(await browserLog());
      },
      { timeoutMs: 40000, intervalMs: 0, what: 'the stand-in browser to be started' },
    );
    await waitFor(async () => (await pagePath(driver)) === '/1/dashboard', {
      timeoutMs: 40000,
      what: 'the signed-in overview',
    }).catch(async (error) => {
      error.message += `\nbrowser:\n${await browserLog()}`;
      throw error;
    });
    const secrets = new Map();
    await waitFor(
      async () => {
        for (const [key, value] of await storedSignIn(driver)) secrets.set(key, value);
        return secrets.has('oidc.access_token') && secrets.has('oidc.refresh_token') && secrets.has('oidc.id_token');
      },
      { what: 'the tokens in the settings store' },
    );

    await waitFor(() => click(driver, 'avatar'), { what: 'the avatar in the toolbar' });
    await waitFor(() => click(driver, 'button[mat-menu-item]', 'Ausloggen'), { what: 'the sign-out item' });
    await waitFor(async () => /open tarnwell-orvane:\/\/logout/.test(await browserLog()), {
      timeoutMs: 20000,
      what: 'the sign-out answer to reach the program',
    });
    await waitFor(async () => (await pagePath(driver)) === '/login', { timeoutMs: 20000, what: 'the sign-in page again' });

    for (const [name, value] of queryValues(`${await browserLog()}\nvisit ${unopened}\n`)) {
      secrets.set(secrets.has(name) ? `${name} again` : name, value);
    }
    for (const name of ['code', 'state', 'code_challenge', 'nonce']) {
      const seen = [...secrets.keys()].some((key) => key.startsWith(`${name} (`));
      assert.ok(seen, `${name} was not seen: ${[...secrets.keys()].join(', ')}`);
    }

    const log = app.driverOutput();
    assert.ok(log.length > 0, 'the program wrote nothing at all');
    for (const [name, value] of secrets) {
      if (value.length < 8) continue; // a flag or a number, not a secret
      assert.equal(log.includes(value), false, `the log holds ${name}`);
      assert.equal(log.includes(encodeURIComponent(value)), false, `the log holds ${name}, encoded`);
    }
  });
});
