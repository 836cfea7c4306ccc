import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  launchDesktop,
  makeUserHome,
  programEnvironment,
  programPath,
  startSessionBus,
  waitForAppReady,
} from '../lib/desktop.mjs';
import { startProcess, waitFor } from '../lib/processes.mjs';
import { bridgeCall, heardEvents, listenInPage } from '../lib/bridge.mjs';

const scheme = 'tarnwell-orvane';
const linkEvent = 'deep-link://new-url';

async function secondStart(app, args) {
  const start = startProcess(programPath, args, { env: programEnvironment({ bus: app.bus, dirs: app.dirs }) });
  const timer = setTimeout(() => start.stop('SIGKILL'), 60000);
  const exit = await start.exited;
  clearTimeout(timer);
  return { ...exit, output: start.output() };
}

// The address the current document was loaded at. The router may move on from there (a
// signed-out user goes to /login), but a deep link's full load is what is under test.
const pageAddress = (driver) =>
  driver.executeScript(
    `const loaded = new URL(performance.getEntriesByType('navigation')[0]?.name ?? location.href);
     return loaded.pathname + loaded.search;`,
    [],
  );

// Records every link the page hears, in the order heard, in the tab's session storage.
const recordLinksInPage = (driver) =>
  driver.executeAsyncScript(
    `const [event, done] = arguments;
     const ipc = window.__TARNWELL_IPC__;
     const handler = ipc.registerCallback(({ payload }) => {
       const heard = JSON.parse(sessionStorage.getItem('heardLinks') ?? '[]');
       sessionStorage.setItem('heardLinks', JSON.stringify([...heard, ...payload]));
     });
     ipc.invoke('event:listen', { event, target: 'any', handler }).then(
       (id) => done({ value: id }),
       (failure) => done({ failure: String(failure?.message ?? failure) }));`,
    [linkEvent],
  );

const recordedLinks = (driver) =>
  driver.executeScript('return JSON.parse(sessionStorage.getItem("heardLinks") ?? "[]")', []);

async function waitForAddress(driver, address) {
  await waitFor(async () => (await pageAddress(driver)) === address, { timeoutMs: 60000, what: `page at ${address}` });
  await waitForAppReady(driver, 60000);
}

describe('a second start hands its link to the running program', () => {
  let bus;
  let dirs;
  let app;
  before(async () => {
    bus = await startSessionBus();
    dirs = await makeUserHome();
    app = await launchDesktop({ bus, dirs });
  });
  after(async () => {
    await app?.stop();
    await bus?.stop();
  });

  test('the sign-in answer reloads the page at the callback path with its query', async () => {
    const { driver } = app;
    const started = await secondStart(app, [`${scheme}://callback?code=abc&state=xyz`]);
    assert.equal(started.code, 0, started.output);
    await waitForAddress(driver, '/callback?code=abc&state=xyz');
    assert.equal((await driver.getWindowHandles()).length, 1, 'the second start must not open a window');
  });

  test('the first argument with the scheme wins, byte for byte', async () => {
    const { driver } = app;
    const cases = [
      { args: ['--new-window', `${scheme}://12/alarm`], address: '/12/alarm' },
      { args: [`${scheme}://5/journal`, `${scheme}://7/journal`], address: '/5/journal' },
      { args: [`TARNWELL-ORVANE://9/alarm`], address: null },
      { args: [], address: null },
    ];
    for (const { args, address } of cases) {
      await driver.executeScript('window.__beforeSecondStart = true', []);
      assert.ok((await listenInPage(driver, [linkEvent])).value, 'the page could not listen for links');
      const before = await pageAddress(driver);
      const started = await secondStart(app, args);
      assert.equal(started.code, 0, `${args}: ${started.output}`);
      if (address) {
        await waitForAddress(driver, address);
      } else {
        // The second start ends only after the program has handled it, and the shell delivers
        // events and answers to the page in order: once a call made now is answered, a wrongly
        // emitted link would have reached the page.
        assert.equal((await bridgeCall(driver, 'app:name')).value, 'Orvane');
        assert.deepEqual(await heardEvents(driver), [], `${args} emitted a link`);
        assert.equal(await driver.executeScript('return window.__beforeSecondStart === true', []), true, `${args} reloaded the page`);
        assert.equal(await pageAddress(driver), before);
      }
    }
  });

  test('two hundred links in a row each reach the page once, in order', { timeout: 30 * 60 * 1000 }, async () => {
    const { driver } = app;
    const links = Array.from({ length: 200 }, (_, index) => `${scheme}://${index + 1}/alarm?n=${index + 1}`);
    await driver.executeScript('sessionStorage.removeItem("heardLinks")', []);
    for (const [index, link] of links.entries()) {
      // Every link loads a new document, so each document listens anew; what it hears
      // outlives it in the tab's session storage.
      assert.ok((await recordLinksInPage(driver)).value, `the page could not listen before link ${index + 1}`);
      const started = await secondStart(app, [link]);
      assert.equal(started.code, 0, `${link}: ${started.output}`);
      await waitForAddress(driver, `/${index + 1}/alarm?n=${index + 1}`);
      // The new document answers before the next link is sent.
      assert.equal((await bridgeCall(driver, 'app:name')).value, 'Orvane');
    }
    assert.deepEqual(await recordedLinks(driver), links);
  });
});

describe('a first start with a link', () => {
  let app;
  const link = `${scheme}://callback?code=first&state=start`;
  before(async () => {
    app = await launchDesktop({ args: [link] });
  });
  after(async () => {
    await app?.stop();
  });

  test('opens at the usual first screen and keeps the link as the current link', async () => {
    const { driver } = app;
    assert.equal(await pageAddress(driver), '/');
    const current = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       window.__TARNWELL_IPC__.invoke('deep-link:get_current', {}).then(done, (error) => done({ failure: String(error) }));`,
      [],
    );
    assert.deepEqual(current, [link]);
  });
});

describe('a page that stops answering', () => {
  let app;
  before(async () => {
    app = await launchDesktop();
  });
  after(async () => {
    await app?.stop();
  });

  test('is brought back at the same address', async () => {
    const { driver } = app;
    await driver.navigateTo('tarnwell://localhost/login');
    await waitForAppReady(driver);
    // WebKit's automation drops the session of a hung page, so the recovery is read from
    // the program's log: the watchdog's warning, then the document requested again.
    await driver.executeScript('setTimeout(() => { for (;;) {} }, 50)', []);
    const recovered = /has not answered for \d+ ms; restarting its web process and loading tarnwell:\/\/localhost\/login again[^]*asset login not found/;
    await waitFor(() => recovered.test(app.driverOutput()), {
      timeoutMs: 60000,
      intervalMs: 250,
      what: 'the web process to be restarted and the page loaded again',
    });
  });
});
