import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { startSandbox } from '../../sandbox/harness.mjs';
import {
  launchDesktop,
  makeUserHome,
  pagePath,
  programEnvironment,
  programPath,
  recordAddresses,
  sandboxTrust,
  startSessionBus,
  waitForAddressInPage,
} from '../lib/desktop.mjs';
import { startKeyring } from '../lib/keyring.mjs';
import { startProcess, waitFor } from '../lib/processes.mjs';
import { storeFilePath } from '../lib/signed-in-home.mjs';
import { installStandInHandler } from '../lib/stand-in-handler.mjs';

const standInBrowser = fileURLToPath(new URL('../lib/stand-in-browser.mjs', import.meta.url));
const accessTokenTtl = 8;

const clickButton = (driver, text) =>
  driver.executeScript(
    `const button = [...document.querySelectorAll('button, a')].find((b) => b.textContent.includes(arguments[0]));
     if (!button) return false;
     button.click();
     return true;`,
    [text],
  );

describe('signing in inside the desktop program', () => {
  let sandbox;
  let bus;
  let dirs;
  let environment;
  let app;
  before(async () => {
    // The program's sandbox build signs in at https://localhost:8443 (the build's own
    // identity provider address), so this sandbox takes that port.
    sandbox = await startSandbox({ port: 8443, accessTokenTtl });
    bus = await startSessionBus();
    dirs = await makeUserHome();
    const keyring = await startKeyring({ bus, dirs });
    await installStandInHandler(dirs, { schemes: ['http', 'https'], exec: standInBrowser });
    environment = {
      ...keyring.env,
      ...sandboxTrust(sandbox),
      ORVANE_TEST_ACCOUNT: 'leitstelle',
      ORVANE_TEST_PROGRAM: programPath,
      ORVANE_TEST_BROWSER_LOG: path.join(dirs.home, 'browser.log'),
    };
    app = await launchDesktop({ bus, dirs, env: environment });
  });
  after(async () => {
    await app?.stop();
    await bus?.stop();
    await sandbox?.stop();
  });

  const browserLog = () => fs.readFile(environment.ORVANE_TEST_BROWSER_LOG, 'utf8').catch(() => '');

  test('the sign-in button goes through the system browser and back to the overview of the organisation', async () => {
    const { driver } = app;
    await waitFor(async () => (await pagePath(driver)) === '/login', { timeoutMs: 20000, what: 'the sign-in page' });
    await waitFor(() => clickButton(driver, 'Mit Tarnwell anmelden'), { what: 'the sign-in button' });
    await waitFor(async () => /program exited 0/.test(await browserLog()), {
      timeoutMs: 20000,
      what: 'the browser to hand the answer to the program',
    });
    await waitFor(
      async () => {
        const current = await pagePath(driver);
        // The frame opens the account's organisation at /0 and changes the address to it.
        return current === '/1/dashboard';
      },
      { timeoutMs: 30000, what: "the overview of the account's organisation" },
    ).catch(async (error) => {
      error.message += `\nbrowser:\n${await browserLog()}\nprogram:\n${app.driverOutput().slice(-4000)}`;
      throw error;
    });
  });

  test('the settings file holds the sign-in only in protected form', async () => {
    const file = storeFilePath(dirs);
    const stored = await waitFor(
      async () => {
        const entries = JSON.parse(await fs.readFile(file, 'utf8'));
        const written = Object.keys(entries).filter((key) => key.startsWith('oidc.'));
        return entries['oidc.refresh_token'] && written.length >= 3 ? entries : false;
      },
      { what: 'the tokens in store.json' },
    );
    const oidcEntries = Object.entries(stored).filter(([key]) => key.startsWith('oidc.'));
    for (const [key, value] of oidcEntries) {
      assert.match(String(value), /^orvane-protected:v1:/, `${key} is stored in the clear`);
    }
    // A readable token is a JWT: two base64url parts of JSON joined by a dot. (A plain "eyJ"
    // turns up in the protected values' base64 now and then; a dot never does.)
    assert.doesNotMatch(await fs.readFile(file, 'utf8'), /eyJ[\w-]*\.eyJ/, 'a token is readable in store.json');
  });

  test('the same sign-in answer delivered again changes nothing and sends no token request', async () => {
    const answer = /open (tarnwell-orvane:\/\/callback\?\S+)/.exec(await browserLog())[1];
    const stored = await waitFor(
      async () => {
        const entries = JSON.parse(await fs.readFile(storeFilePath(dirs), 'utf8'));
        return entries['oidc.refresh_token'] && entries['oidc.nonce'] === undefined ? entries : false;
      },
      { what: 'the sign-in in store.json without the used nonce' },
    );
    assert.equal(stored['oidc.PKCE_verifier'], undefined, 'the used PKCE verifier is left in store.json');
    const codeExchanges = async () =>
      (await sandbox.recorded()).tokenRequests.filter((request) => request.grantType === 'authorization_code').length;
    const exchangesBefore = await codeExchanges();

    await recordAddresses(app.driver);
    const secondStart = startProcess(programPath, [answer], { env: programEnvironment({ bus, dirs, extra: environment }) });
    assert.equal((await secondStart.exited).code, 0, secondStart.output());
    // Delivered: the page went to the callback address, without a new document. Handled: the
    // callback page has gone on to the overview (a taken answer would have asked the token
    // endpoint first).
    await waitForAddressInPage(app.driver, answer.slice('tarnwell-orvane:/'.length));
    await waitFor(async () => (await pagePath(app.driver)) === '/1/dashboard', {
      timeoutMs: 30000,
      what: 'the overview after the answer delivered again',
    });
    assert.equal(await codeExchanges(), exchangesBefore, 'the code was sent to the token endpoint again');
    const entries = JSON.parse(await fs.readFile(storeFilePath(dirs), 'utf8'));
    assert.ok(entries['oidc.refresh_token'], 'the sign-in is gone');
    assert.equal(entries['oidc.nonce'], undefined, 'a nonce was stored again');
  });

  test('a restart with an expired access token goes straight to the signed-in screen', async () => {
    await app.stop();
    app = undefined;
    await sleep((accessTokenTtl + 1) * 1000);
    app = await launchDesktop({ bus, dirs, env: environment });
    const { driver } = app;
    const visited = new Set();
    await waitFor(
      async () => {
        const current = await pagePath(driver);
        visited.add(current);
        return /^\/\d+/.test(current);
      },
      { timeoutMs: 30000, what: 'a signed-in screen after the restart' },
    );
    assert.equal(visited.has('/login'), false, 'the restart showed the sign-in page');
  });
});
