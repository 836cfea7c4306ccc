// The identity provider's answers come back through links of the program's scheme, which
// anyone can make. Only the answer to a sign-in that the program started itself counts, once;
// a sign-out ends the sign-in here first, with or without a browser. (A sign-out link that the
// program did not ask for: signed-in-frame.test.mjs.)
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { startSandbox } from '../../sandbox/harness.mjs';
import {
  launchDesktop,
  makeUserHome,
  pagePath,
  programEnvironment,
  programPath,
  sandboxTrust,
  startSessionBus,
} from '../lib/desktop.mjs';
import { startKeyring } from '../lib/keyring.mjs';
import { removeSystemBrowsers } from '../lib/no-browser.mjs';
import { startProcess, waitFor } from '../lib/processes.mjs';
import { seedSignIn, storeFilePath } from '../lib/signed-in-home.mjs';
import { signedInProgramSuite } from '../lib/signed-in-program.mjs';
import { installStandInHandler } from '../lib/stand-in-handler.mjs';

const standInBrowser = fileURLToPath(new URL('../lib/stand-in-browser.mjs', import.meta.url));
const tokenKeys = ['oidc.access_token', 'oidc.refresh_token', 'oidc.id_token'];

const waitForPath = (app, expected, what = expected) =>
  waitFor(async () => (await pagePath(app.driver)) === expected, { timeoutMs: 30000, what }).catch(async (error) => {
    error.message += `\nat ${await pagePath(app.driver).catch(() => '?')}\nprogram:\n${app.driverOutput().slice(-3000)}`;
    throw error;
  });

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

const signOutThroughMenu = async (app) => {
  await waitFor(() => click(app.driver, 'avatar'), { what: 'the avatar in the toolbar' });
  await waitFor(() => click(app.driver, 'button[mat-menu-item]', 'Ausloggen'), { what: 'the sign-out item' });
};

const storedEntries = async (dirs) => JSON.parse(await fs.readFile(storeFilePath(dirs), 'utf8'));
const sortedSignInEntries = (entries) =>
  Object.entries(entries)
    .filter(([key]) => key.startsWith('oidc.'))
    .sort(([a], [b]) => a.localeCompare(b));

/** A second start of the program with `link`, as the desktop makes it for a link opened elsewhere. */
async function handOver(app, link, extra = {}) {
  const start = startProcess(programPath, [link], { env: programEnvironment({ bus: app.bus, dirs: app.dirs, extra }) });
  const { code } = await start.exited;
  assert.equal(code, 0, start.output());
}

describe('the sign-in answer', () => {
  let sandbox;
  let bus;
  let dirs;
  let environment;
  let app;
  before(async () => {
    sandbox = await startSandbox({ port: 8443 });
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

  test('delivered a second time after the sign-in, changes nothing and sends no token request', async () => {
    await waitForPath(app, '/login', 'the sign-in page');
    await waitFor(() => click(app.driver, 'button', 'Mit Tarnwell anmelden'), { what: 'the sign-in button' });
    await waitFor(async () => /program exited 0/.test(await browserLog()), { timeoutMs: 20000, what: 'the sign-in answer' });
    await waitForPath(app, '/1/dashboard');
    const answer = /open (tarnwell-orvane:\/\/callback\?\S+)/.exec(await browserLog())[1];
    assert.match(answer, /[?&]code=/);
    const stored = await waitFor(
      async () => {
        const entries = await storedEntries(dirs);
        return tokenKeys.every((key) => entries[key]) && entries['oidc.nonce'] === undefined ? entries : false;
      },
      { what: 'the sign-in in store.json, without the used nonce' },
    );
    assert.equal(stored['oidc.PKCE_verifier'], undefined, 'the used PKCE verifier is left in store.json');
    const { tokenRequests: before } = await sandbox.recorded();

    await handOver(app, answer, environment);
    await waitFor(() => /Ignored a sign-in answer/.test(app.driverOutput()), {
      timeoutMs: 30000,
      what: 'the program to ignore the answer delivered again',
    });
    await waitForPath(app, '/1/dashboard', 'the overview after the answer delivered again');
    assert.deepEqual((await sandbox.recorded()).tokenRequests, before, 'a token request was sent');
    assert.deepEqual(sortedSignInEntries(await storedEntries(dirs)), sortedSignInEntries(stored), 'the stored sign-in changed');
  });
});

describe('signing out on a desktop without a browser', () => {
  const program = signedInProgramSuite();

  test('ends the sign-in here, revokes it at the identity provider and says so', async () => {
    program.dirs = await makeUserHome();
    await removeSystemBrowsers(program.dirs);
    const { tokens } = await seedSignIn({ sandbox: program.sandbox, dirs: program.dirs, account: 'leitstelle' });
    program.app = await launchDesktop({ bus: program.bus, dirs: program.dirs, env: sandboxTrust(program.sandbox) });
    const { app } = program;
    await waitForPath(app, '/1/dashboard');

    await signOutThroughMenu(app);
    await waitFor(
      async () => {
        const stored = await storedEntries(program.dirs);
        return tokenKeys.every((key) => stored[key] === undefined);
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
        app.driver.executeScript(
          `return document.body.textContent.includes(
             'Sie wurden abgemeldet. Die Abmeldeseite des Anmeldedienstes konnte nicht geöffnet werden.')`,
          [],
        ),
      { what: 'the notice that the sign-out page could not be opened' },
    );
    await waitForPath(app, '/login', 'the sign-in page');
  });
});
