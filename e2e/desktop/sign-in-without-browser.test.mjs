import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { startSandbox } from '../../sandbox/harness.mjs';
import { startBareSessionBus } from '../lib/bare-session-bus.mjs';
import { launchDesktop, makeUserHome, pagePath, programEnvironment, programPath, sandboxTrust } from '../lib/desktop.mjs';
import { startProcess, waitFor } from '../lib/processes.mjs';
import { removeSystemBrowsers } from '../lib/stand-in-handler.mjs';

const standInBrowser = fileURLToPath(new URL('../lib/stand-in-browser.mjs', import.meta.url));

const clickButton = (driver, text) =>
  driver.executeScript(
    `const button = [...document.querySelectorAll('button')].find((b) => b.textContent.includes(arguments[0]));
     if (!button) return false;
     button.click();
     return true;`,
    [text],
  );

/** The text of the notice that offers the sign-in address, or null while there is none. */
const browserNotice = (driver) =>
  driver.executeScript(
    `const notice = [...document.querySelectorAll('[role="alert"]')]
       .find((element) => element.textContent.includes('Der Browser konnte nicht geöffnet werden'));
     if (!notice) return null;
     return { text: notice.textContent, address: notice.querySelector('.unopened-address')?.textContent.trim() };`,
    [],
  );

// A desktop without a web browser (no handler for https in a fresh home, and the system's
// browsers removed from it) and without a Secret Service: the sign-in still works, by an address the user opens elsewhere, and the
// program says that it keeps the sign-in only until it ends.
describe('signing in when the desktop has no browser and no Secret Service', () => {
  let sandbox;
  let bus;
  let dirs;
  let environment;
  let app;
  before(async () => {
    // The sandbox build signs in at https://localhost:8443, the build's identity provider.
    sandbox = await startSandbox({ port: 8443 });
    bus = await startBareSessionBus();
    dirs = await makeUserHome();
    await removeSystemBrowsers(dirs);
    environment = {
      GTK_A11Y: 'none',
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

  test('the sign-in page offers the address, which signs in when opened elsewhere', async () => {
    const { driver } = app;
    await waitFor(async () => (await pagePath(driver)) === '/login', { timeoutMs: 20000, what: 'the sign-in page' });
    await waitFor(() => clickButton(driver, 'Mit Tarnwell anmelden'), { what: 'the sign-in button' });

    const notice = await waitFor(() => browserNotice(driver), {
      timeoutMs: 20000,
      what: 'the notice that the browser could not be opened',
    });
    assert.match(notice.text, /Öffnen Sie diese Adresse in einem Browser, um sich anzumelden:/);
    assert.match(notice.text, /Adresse kopieren/);
    const address = new URL(notice.address);
    assert.equal(address.origin, 'https://localhost:8443');
    assert.equal(address.searchParams.get('redirect_uri'), 'tarnwell-orvane://callback');

    // The user opens the address in a browser elsewhere; its answer comes back through the
    // program's scheme as usual.
    const browser = startProcess('node', [standInBrowser, notice.address], {
      env: programEnvironment({ bus, dirs, extra: environment }),
    });
    await browser.exited;
    await waitFor(
      async () => (await pagePath(driver)) === '/1/dashboard',
      { timeoutMs: 30000, what: "the overview of the account's organisation" },
    ).catch(async (error) => {
      const page = await driver
        .executeScript('return JSON.stringify({ path: location.pathname, text: document.body.innerText })', [])
        .catch((failure) => failure.message);
      error.message += `\npage: ${page}\nbrowser:\n${await browserLog()}\nprogram:\n${app.driverOutput().slice(-4000)}`;
      throw error;
    });
  });

  test('the program says that the sign-in lasts only until it ends', async () => {
    const { driver } = app;
    await waitFor(
      () =>
        driver.executeScript(
          `return document.body.textContent.includes(
             'Ihre Anmeldung kann auf diesem Computer nicht geschützt gespeichert werden und gilt nur, bis das Programm beendet wird.')`,
          [],
        ),
      { what: 'the notice that the sign-in is not kept' },
    );
  });
});
