import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, test } from 'node:test';
import {
  launchDesktop,
  makeUserHome,
  pagePath,
  programEnvironment,
  programPath,
  recordAddresses,
  sandboxTrust,
  waitForAddressInPage,
} from '../lib/desktop.mjs';
import { seriousViolations } from '../lib/axe.mjs';
import { startProcess, waitFor } from '../lib/processes.mjs';
import { seedSignIn, storeFilePath } from '../lib/signed-in-home.mjs';
import { signedInProgramSuite } from '../lib/signed-in-program.mjs';
import { installStandInHandler } from '../lib/stand-in-handler.mjs';
import { removeSystemBrowsers } from '../lib/stand-in-handler.mjs';
import { findProgramWindow, refocusWindow } from '../lib/window-focus.mjs';

const standInBrowser = fileURLToPath(new URL('../lib/stand-in-browser.mjs', import.meta.url));

const waitForPath = (app, expected, what = expected) =>
  waitFor(async () => (await pagePath(app.driver)) === expected, { timeoutMs: 30000, what }).catch(async (error) => {
    error.message += `\nat ${await pagePath(app.driver).catch(() => '?')}\nprogram:\n${app.driverOutput().slice(-3000)}`;
    throw error;
  });

// What the overview shows: the titles of its cards and whether the no-permission card is there.
const overview = (driver) =>
  driver.executeScript(
    `const screen = document.querySelector('app-dashboard');
     if (!screen) return null;
     return {
       cards: [...screen.querySelectorAll('a mat-card-title')].map((title) => title.textContent.trim()),
       noPermission: screen.textContent.includes('Sie haben keine Berechtigung für ein Modul.'),
     };`,
    [],
  );

// WebKit's driver cannot click elements; the page gets a real mouse click event instead.
const click = (driver, selector, text = '') =>
  driver.executeScript(
    `const [selector, text] = arguments;
     const element = [...document.querySelectorAll(selector)].find((e) => e.textContent.includes(text));
     if (!element) return false;
     element.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, view: window }));
     return true;`,
    [selector, text],
  );

const organizationReads = async (sandbox) =>
  (await sandbox.recorded()).requests.filter((r) => r.method === 'GET' && r.path === '/api/v1/organizations').length;

describe('the signed-in frame in the desktop program', () => {
  const program = signedInProgramSuite();

  const landings = [
    // thw's settings name organisation 3, although 1 comes first in the list.
    { account: 'thw', path: '/3/dashboard', cards: ['Quick-Actions', 'Einheiten alarmieren', 'Einheiten', 'Teilnehmer', 'Einsatztagebuch'] },
    // alarmierer's default is 0 (none): the first organisation of the list opens.
    { account: 'alarmierer', path: '/1/dashboard', cards: ['Quick-Actions', 'Einheiten alarmieren'] },
    { account: 'lesend', path: '/1/dashboard', cards: [], noPermission: true },
  ];
  for (const { account, path: landing, cards, noPermission = false } of landings) {
    test(`${account} lands on ${landing} with the cards of the account's roles`, async () => {
      await program.startAs(account);
      await waitForPath(program.app, landing);
      // The cards follow the roles as they arrive: wait for the account's set, and report the last one seen.
      await waitFor(
        async () => {
          assert.deepEqual(await overview(program.app.driver), { cards, noPermission });
          return true;
        },
        { what: 'the overview cards' },
      );
      assert.deepEqual(await seriousViolations(program.app.driver), [], 'accessibility of the overview');
    });
  }

  test('a user of no organisation is told so and stays in the frame', async () => {
    await program.startAs('ohnezugriff');
    await waitFor(
      () => program.app.driver.executeScript('return document.body.textContent.includes("Ihr Konto gehört keiner Organisation an.")', []),
      { what: 'the notice for a user without organisation' },
    );
    assert.equal(await pagePath(program.app.driver), '/0/dashboard');
  });

  const switches = [
    // leitstelle keeps the journal in the other organisation.
    { account: 'leitstelle', card: 'Einsatztagebuch', from: '/1/journal', expected: '/2/journal' },
    // verwalter manages the units of 1 but may only read in 2: the guard of /2/units refuses.
    { account: 'verwalter', card: 'Einheiten', from: '/1/units', expected: '/2/dashboard' },
  ];
  for (const { account, card, from, expected } of switches) {
    test(`switching the organisation on ${from} as ${account} leads to ${expected}`, async () => {
      await program.startAs(account);
      await waitForPath(program.app, '/1/dashboard');
      await waitFor(() => click(program.app.driver, 'app-dashboard a', card), { what: `the card ${card}` });
      await waitForPath(program.app, from);
      await waitFor(() => click(program.app.driver, 'mat-select'), { what: 'the organisation switcher' });
      await waitFor(() => click(program.app.driver, 'mat-option', 'DRK Kreisverband Musterkreis'), { what: 'the option' });
      await waitForPath(program.app, expected);
    });
  }

  test('the window regaining focus reads the organisation list again', async () => {
    await program.startAs('leitstelle');
    await waitForPath(program.app, '/1/dashboard');
    await waitFor(async () => (await organizationReads(program.sandbox)) > 0, { what: 'the first read of the list' });
    const window = await findProgramWindow(program.app);
    const before = await organizationReads(program.sandbox);
    await refocusWindow(window);
    await waitFor(async () => (await organizationReads(program.sandbox)) > before, { what: 'a new read of the list' });
  });

  test('a sign-out link from outside changes nothing; the sign-out through the identity provider comes back to the sign-in page', async () => {
    const home = await makeUserHome();
    await installStandInHandler(home, { schemes: ['http', 'https'], exec: standInBrowser });
    // The stand-in browser belongs to this home; the program gets the same folders.
    program.dirs = home;
    await seedSignIn({ sandbox: program.sandbox, dirs: program.dirs, account: 'leitstelle' });
    const browserLog = path.join(program.dirs.home, 'browser.log');
    program.app = await launchDesktop({
      bus: program.bus,
      dirs: program.dirs,
      env: { ...sandboxTrust(program.sandbox), ORVANE_TEST_PROGRAM: programPath, ORVANE_TEST_BROWSER_LOG: browserLog },
    });
    await waitForPath(program.app, '/1/dashboard');

    // The link that any web page or mail could carry, with or without a made-up state: it
    // reaches the logout page (in the same document), which goes on to the first screen, and
    // changes nothing.
    await recordAddresses(program.app.driver);
    for (const link of ['tarnwell-orvane://logout', 'tarnwell-orvane://logout?state=guessed']) {
      const start = startProcess(programPath, [link], { env: programEnvironment({ bus: program.bus, dirs: program.dirs }) });
      assert.equal((await start.exited).code, 0, start.output());
      await waitForAddressInPage(program.app.driver, link.slice('tarnwell-orvane:/'.length));
      await waitForPath(program.app, '/1/dashboard', 'the overview after the link');
      assert.ok(await program.app.driver.executeScript('return !!document.querySelector("app-authenticated")', []), 'the frame is shown');
      assert.ok(JSON.parse(await fs.readFile(storeFilePath(program.dirs), 'utf8'))['oidc.refresh_token'], 'the refresh token is gone');
    }

    await waitFor(() => click(program.app.driver, 'avatar'), { what: 'the avatar in the toolbar' });
    await waitFor(() => click(program.app.driver, 'button[mat-menu-item]', 'Ausloggen'), { what: 'the sign-out item' });
    await waitForPath(program.app, '/login', 'the sign-in page after the sign-out').catch(async (error) => {
      error.message += `\nbrowser:\n${await fs.readFile(browserLog, 'utf8').catch(() => '')}`;
      throw error;
    });
    // The sign-out page is asked to send back a one-time state, and its answer is taken.
    const log = await waitFor(async () => {
      const text = await fs.readFile(browserLog, 'utf8').catch(() => '');
      return /open tarnwell-orvane:\/\/logout/.test(text) ? text : false;
    }, { what: 'the identity provider to send the sign-out answer back' });
    const visited = new URL(/visit (\S+)/.exec(log)[1]);
    assert.equal(`${visited.origin}${visited.pathname}`, 'https://localhost:8443/sso/connect/logout');
    assert.equal(visited.searchParams.get('post_logout_redirect_uri'), 'tarnwell-orvane://logout');
    assert.equal(visited.searchParams.get('client_id'), 'orvane');
    const state = visited.searchParams.get('state');
    assert.match(state ?? '', /^[\w-]{43}$/);
    assert.ok(log.includes(`open tarnwell-orvane://logout?state=${state}`), log);
    await waitForAddressInPage(program.app.driver, `/logout?state=${state}`);
    await waitForPath(program.app, '/login', 'the sign-in page after the answer');
    // The store writes its file shortly after a change: wait for the write that drops the tokens.
    await waitFor(
      async () => {
        const stored = JSON.parse(await fs.readFile(storeFilePath(program.dirs), 'utf8'));
        return stored['oidc.access_token'] === undefined && stored['oidc.refresh_token'] === undefined;
      },
      { what: 'store.json without the tokens' },
    );
  });
  test('signing out on a desktop without a browser ends the sign-in here, revokes it and says so', async () => {
    program.dirs = await makeUserHome();
    await removeSystemBrowsers(program.dirs);
    const { tokens } = await seedSignIn({ sandbox: program.sandbox, dirs: program.dirs, account: 'leitstelle' });
    program.app = await launchDesktop({ bus: program.bus, dirs: program.dirs, env: sandboxTrust(program.sandbox) });
    await waitForPath(program.app, '/1/dashboard');

    await waitFor(() => click(program.app.driver, 'avatar'), { what: 'the avatar in the toolbar' });
    await waitFor(() => click(program.app.driver, 'button[mat-menu-item]', 'Ausloggen'), { what: 'the sign-out item' });
    await waitFor(
      async () => {
        const stored = JSON.parse(await fs.readFile(storeFilePath(program.dirs), 'utf8'));
        return ['oidc.access_token', 'oidc.refresh_token', 'oidc.id_token'].every((key) => stored[key] === undefined);
      },
      { timeoutMs: 10000, what: 'store.json without the tokens' },
    );
    const userId = Number(tokens.idTokenClaims.sub);
    await waitFor(async () => (await program.sandbox.recorded()).revocations.some((r) => r.userId === userId), {
      timeoutMs: 10000,
      what: 'the revocation at the identity provider',
    });
    await waitFor(
      () =>
        program.app.driver.executeScript(
          `return document.body.textContent.includes(
             'Sie wurden abgemeldet. Die Abmeldeseite des Anmeldedienstes konnte nicht geöffnet werden.')`,
          [],
        ),
      { what: 'the notice that the sign-out page could not be opened' },
    );
    await waitForPath(program.app, '/login', 'the sign-in page');
  });
});
