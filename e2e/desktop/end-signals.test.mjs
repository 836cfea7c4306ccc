import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { after, describe, test } from 'node:test';
import { childProcesses, launchDesktop, processHasEnded } from '../lib/desktop.mjs';
import { waitFor } from '../lib/processes.mjs';
import { bridgeCall } from '../lib/bridge.mjs';

// A session's logout and `kill` send SIGTERM, a closed terminal SIGHUP, Ctrl+C SIGINT: each
// ends the program the way closing its window does, so the settings store's exit save writes
// what the page changed a moment before, within the store's delay.
const signals = [
  { signal: 'SIGTERM', why: 'a logout or kill' },
  { signal: 'SIGINT', why: 'Ctrl+C in a terminal' },
  { signal: 'SIGHUP', why: 'the terminal closing' },
];

const readJson = async (file) => JSON.parse(await fs.readFile(file, 'utf8'));

describe('the program ends on a signal without losing a change', () => {
  let app;
  after(async () => {
    await app?.stop();
  });

  for (const { signal, why } of signals) {
    test(`${signal} (${why}) 20 ms after a store:set: the value is in store.json`, async () => {
      app = await launchDesktop();
      const { driver } = app;
      const folder = path.join(app.dirs.config, 'com.tarnwell.quickactions');
      // The program's own store saves 100 ms after a change; this one only when told to, or
      // when the program ends, so only the exit save can have written it.
      const store = await bridgeCall(driver, 'store:open', { path: 'store.json', options: { autoSave: true } });
      const manual = await bridgeCall(driver, 'store:open', { path: 'exit-only.json', options: { autoSave: false } });
      assert.equal(typeof store.value, 'number', JSON.stringify(store));
      assert.equal(typeof manual.value, 'number', JSON.stringify(manual));
      const value = `vor ${signal}`;
      assert.deepEqual(await bridgeCall(driver, 'store:set', { rid: manual.value, key: 'probe', value }), { value: null });
      assert.deepEqual(await bridgeCall(driver, 'store:set', { rid: store.value, key: 'probe', value }), { value: null });

      const programs = await childProcesses(app.driverPid());
      assert.equal(programs.length, 1, `WebKitWebDriver runs ${programs.length} programs`);
      await delay(20);
      process.kill(programs[0], signal);
      await waitFor(async () => processHasEnded(programs[0]), { what: `the program to end on ${signal}` });

      const saved = await readJson(path.join(folder, 'store.json'));
      assert.equal(saved.probe, value);
      assert.equal(saved.baseURL, 'https://localhost:8443', 'the default address stays');
      assert.deepEqual(await readJson(path.join(folder, 'exit-only.json')), { probe: value });
      assert.match(app.driverOutput(), new RegExp(`${signal} received: ending the program`));
      await app.stop();
      app = undefined;
    });
  }
});
