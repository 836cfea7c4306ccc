import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startSandbox } from '../../sandbox/harness.mjs';
import { bridgeCall } from '../lib/bridge.mjs';
import { launchDesktop, sandboxTrust } from '../lib/desktop.mjs';
import { waitFor } from '../lib/processes.mjs';

// The stall limit of this program run, shortened through the shell's test hook so that the
// stalled requests end within the test (the program's own limit is 30 s).
const stallSeconds = 3;
const burst = 30;
const stalledPath = '/api/v1/units';

// Starts `count` requests through the shell's HTTP client, as the page's fetch does, and
// returns once every send is on its way; window.__burst collects how each one ends.
const startBurst = (driver, url, count) =>
  driver.executeAsyncScript(
    `const [url, count, done] = arguments;
     const ipc = window.__TARNWELL_IPC__;
     window.__burst = [];
     Promise.all(Array.from({ length: count }, () =>
       ipc.invoke('http:prepare', { clientConfig: { method: 'GET', url, headers: [], data: null } })
     )).then((rids) => {
       for (const rid of rids)
         ipc.invoke('http:send', { rid }).then(
           (response) => window.__burst.push({ status: response.status }),
           (failure) => window.__burst.push({ failure: String(failure?.message ?? failure) }));
       done({ value: rids.length });
     }, (failure) => done({ failure: String(failure) }));`,
    [url, count],
  );

// One store:get, with its latency in the page and how many requests of the burst had ended
// when it answered (read in the same task as its answer).
const timedStoreGet = (driver, rid) =>
  driver.executeAsyncScript(
    `const [rid, done] = arguments;
     const started = performance.now();
     window.__TARNWELL_IPC__.invoke('store:get', { rid, key: 'baseURL' }).then(
       (value) => done({ value, latencyMs: performance.now() - started, burstEnded: window.__burst.length }),
       (failure) => done({ failure: String(failure?.message ?? failure) }));`,
    [rid],
  );

describe('a server that accepts the page requests and never answers', () => {
  let sandbox;
  let app;
  before(async () => {
    sandbox = await startSandbox({ port: 0 });
    app = await launchDesktop({
      env: { ...sandboxTrust(sandbox), ORVANE_HTTP_STALL_SECONDS: String(stallSeconds) },
    });
  });
  after(async () => {
    await app?.stop();
    await sandbox?.clearFailures().catch(() => undefined);
    await sandbox?.stop();
  });

  test('leaves the settings store answering, and the stalled requests fail with a sentence', async (t) => {
    const { driver } = app;
    const store = await bridgeCall(driver, 'store:open', { path: 'store.json', options: { autoSave: true } });
    assert.equal(typeof store.value, 'number', JSON.stringify(store));
    await sandbox.failNext({ path: stalledPath, delayMs: 120_000, times: 0 });

    const started = await startBurst(driver, `${sandbox.serviceUrl}${stalledPath}`, burst);
    assert.deepEqual(started, { value: burst });

    const read = await timedStoreGet(driver, store.value);
    assert.equal(read.failure, undefined);
    assert.equal(read.value[1], true, 'the default entry is there');
    assert.equal(read.burstEnded, 0, 'store:get answered only after a stalled request had ended');
    t.diagnostic(`store:get under a burst of ${burst} stalled requests: ${read.latencyMs.toFixed(1)} ms`);

    const ended = await waitFor(
      async () => {
        const outcomes = await driver.executeScript('return window.__burst', []);
        return outcomes.length === burst ? outcomes : false;
      },
      { timeoutMs: 60_000, what: `all ${burst} stalled requests to end` },
    );
    for (const outcome of ended)
      assert.match(outcome.failure ?? JSON.stringify(outcome), new RegExp(`^the server sent nothing for ${stallSeconds} s`));
  });
});
