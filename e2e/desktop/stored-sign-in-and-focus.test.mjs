import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startSandbox } from '../../sandbox/harness.mjs';
import { launchDesktop, makeUserHome, pagePath, startSessionBus } from '../lib/desktop.mjs';
import { startKeyring } from '../lib/keyring.mjs';
import { waitFor } from '../lib/processes.mjs';
import { seedSignIn } from '../lib/signed-in-home.mjs';
import { findProgramWindow, focusedWindow, refocusWindow } from '../lib/window-focus.mjs';

// Collects the named shell events in window.__heardEvents; answers { value } or { failure }.
const listenInPage = (driver, events) =>
  driver.executeAsyncScript(
    `const [events, done] = arguments;
     const ipc = window.__TARNWELL_IPC__;
     window.__heardEvents = [];
     Promise.all(events.map((event) => {
       const handler = ipc.registerCallback((message) => window.__heardEvents.push(message.event));
       return ipc.invoke('event:listen', { event, target: 'any', handler });
     })).then(
       (ids) => done({ value: ids }),
       (failure) => done({ failure: String(failure?.message ?? failure) }));`,
    [events],
  );
const heardEvents = (driver) => driver.executeScript('return window.__heardEvents', []);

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
    app = await launchDesktop({ bus, dirs, env: { ...keyring.env, CURL_CA_BUNDLE: sandbox.caFile } });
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
