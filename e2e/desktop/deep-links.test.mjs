import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  launchDesktop,
  makeUserHome,
  programEnvironment,
  programPath,
  recordAddresses,
  recordedAddresses,
  startSessionBus,
  waitForAddressInPage,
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

// Records every link the page hears, in the order heard, in the tab's session storage, which
// outlives a document; a document that listens already is left as it is.
const recordLinksInPage = (driver) =>
  driver.executeAsyncScript(
    `const [event, done] = arguments;
     if (window.__listensForLinks) return done({ value: 'listening' });
     window.__listensForLinks = true;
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

const recordedLinks = (driver) => driver.executeScript('return JSON.parse(sessionStorage.getItem("heardLinks") ?? "[]")', []);

const pageAddress = (driver) => driver.executeScript('return location.pathname + location.search', []);

// The program is signed out and its sign-in service is not there: the callback page (which
// waits for that service) keeps its address, where any other page would lead on to /login.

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

  test('the sign-in answer reaches the callback page with its query, in the same document', async () => {
    const { driver } = app;
    await waitForAppReady(driver, 60000);
    await recordAddresses(driver);
    const started = await secondStart(app, [`${scheme}://callback?code=abc&state=xyz`]);
    assert.equal(started.code, 0, started.output);
    await waitForAddressInPage(driver, '/callback?code=abc&state=xyz');
    assert.equal((await driver.getWindowHandles()).length, 1, 'the second start must not open a window');
  });

  test('the first argument with the scheme wins, byte for byte', async () => {
    const { driver } = app;
    const cases = [
      { args: ['--new-window', `${scheme}://callback?n=1`], address: '/callback?n=1' },
      { args: [`${scheme}://callback?n=2`, `${scheme}://callback?n=3`], address: '/callback?n=2' },
      { args: [`TARNWELL-ORVANE://callback?n=4`], address: null },
      { args: [], address: null },
    ];
    await recordAddresses(driver);
    for (const { args, address } of cases) {
      assert.ok((await listenInPage(driver, [linkEvent])).value, 'the page could not listen for links');
      const before = await recordedAddresses(driver);
      const started = await secondStart(app, args);
      assert.equal(started.code, 0, `${args}: ${started.output}`);
      if (address) {
        await waitForAddressInPage(driver, address);
      } else {
        // The second start ends only after the program has handled it, and the shell delivers
        // events and answers to the page in order: once a call made now is answered, a wrongly
        // emitted link would have reached the page.
        assert.equal((await bridgeCall(driver, 'app:name')).value, 'Orvane');
        assert.deepEqual(await heardEvents(driver), [], `${args} emitted a link`);
        assert.deepEqual(await recordedAddresses(driver), before, `${args} moved or reloaded the page`);
      }
    }
  });

  test('two hundred links in a row each reach the page once, in order', { timeout: 30 * 60 * 1000 }, async () => {
    const { driver } = app;
    const links = Array.from({ length: 200 }, (_, index) => `${scheme}://callback?n=${index + 1}`);
    await driver.executeScript('sessionStorage.removeItem("heardLinks")', []);
    for (const [index, link] of links.entries()) {
      // The page follows links in the same document until WebKit's history refuses more entries
      // in a short time (100 in 10 s), and then loads the document at the link: a new document
      // listens anew.
      assert.ok((await recordLinksInPage(driver)).value, `the page could not listen before link ${index + 1}`);
      const started = await secondStart(app, [link]);
      assert.equal(started.code, 0, `${link}: ${started.output}`);
      const address = `/callback?n=${index + 1}`;
      await waitFor(async () => (await pageAddress(driver)) === address, { timeoutMs: 30000, what: `the page at ${address}` }).catch(
        async (error) => {
          error.message += `\nat ${await pageAddress(driver)}, heard: ${JSON.stringify((await recordedLinks(driver)).slice(-3))}`;
          throw error;
        },
      );
      await waitForAppReady(driver, 60000);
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
    // The first document's own address; the router has moved on from there to the sign-in page.
    const loadedAt = await driver.executeScript(
      `const loaded = new URL(performance.getEntriesByType('navigation')[0]?.name ?? location.href);
       return loaded.pathname + loaded.search;`,
      [],
    );
    assert.equal(loadedAt, '/');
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
