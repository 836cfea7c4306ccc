import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startSandbox } from '../../sandbox/harness.mjs';
import { launchDesktop, makeUserHome, pagePath, sandboxTrust, startSessionBus } from '../lib/desktop.mjs';
import { startKeyring } from '../lib/keyring.mjs';
import { waitFor } from '../lib/processes.mjs';
import { seedSignIn } from '../lib/signed-in-home.mjs';
import { heardEvents, listenInPage } from '../lib/bridge.mjs';
import { findProgramWindow, focusedWindow, refocusWindow } from '../lib/window-focus.mjs';

describe('a home seeded with a sign-in', () => {
  let sandbox;
  let bus;
  let dirs;
  let app;
  const visited = new Set();
  before(async () => {
    // The program's sandbox build signs in at https://localhost:8443.
    sandbox = await startSandbox({ port: 8443 });
    bus = await startSessionBus();
    dirs = await makeUserHome();
    const keyring = await startKeyring({ bus, dirs });
    await seedSignIn({ sandbox, dirs, account: 'einsatzleiter' });
    app = await launchDesktop({ bus, dirs, env: { ...keyring.env, ...sandboxTrust(sandbox) } });
  });
  after(async () => {
    await app?.stop();
    await bus?.stop();
    await sandbox?.stop();
  });

  test('starts on a signed-in screen without the sign-in page', async () => {
    const { driver } = app;
    await waitFor(
      async () => {
        const current = await pagePath(driver);
        visited.add(current);
        return /^\/\d+(\/|$)/.test(current);
      },
      { timeoutMs: 20000, what: 'a signed-in screen' },
    ).catch((error) => {
      error.message += `\npaths seen: ${[...visited].join(', ')}\nprogram:\n${app.driverOutput().slice(-4000)}`;
      throw error;
    });
    assert.equal(visited.has('/login'), false, 'the sign-in page was shown');
  });

  test('taking the focus away and giving it back reaches the page as blur and focus', async () => {
    const { driver } = app;
    assert.deepEqual(Object.keys(await listenInPage(driver, ['window://blur', 'window://focus'])), ['value']);
    const window = await findProgramWindow(app);
    await refocusWindow(window);
    assert.equal(await focusedWindow(), window);
    await waitFor(async () => (await heardEvents(driver)).at(-1) === 'window://focus', {
      what: 'the focus event in the page',
    });
    assert.ok((await heardEvents(driver)).includes('window://blur'), 'the page heard no blur');
  });
});
