import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchDesktop } from '../lib/desktop.mjs';
import { waitFor } from '../lib/processes.mjs';
import { bridgeCall } from '../lib/bridge.mjs';


describe('the settings store as the page uses it', () => {
  let app;
  before(async () => {
    app = await launchDesktop();
  });
  after(async () => {
    await app?.stop();
  });

  test('a value the page sets is in store.json shortly after, next to the default address', async () => {
    const { driver } = app;
    const file = path.join(app.dirs.config, 'com.tarnwell.quickactions', 'store.json');
    const opened = await bridgeCall(driver, 'store:open', { path: 'store.json', options: { autoSave: true } });
    assert.equal(typeof opened.value, 'number', JSON.stringify(opened));
    const again = await bridgeCall(driver, 'store:open', { path: 'store.json', options: { autoSave: true } });
    assert.equal(again.value, opened.value, 'the page gets the store the shell already holds');

    assert.deepEqual(await bridgeCall(driver, 'store:set', { rid: opened.value, key: 'probe', value: 'Übung 1' }), {
      value: null,
    });
    const stored = await waitFor(
      async () => {
        const entries = JSON.parse(await fs.readFile(file, 'utf8'));
        return entries.probe ? entries : false;
      },
      { what: 'the value in store.json' },
    );
    assert.equal(stored.probe, 'Übung 1');
    assert.equal(stored.baseURL, 'https://localhost:8443');
    assert.deepEqual((await bridgeCall(driver, 'store:get', { rid: opened.value, key: 'probe' })).value, [
      'Übung 1',
      true,
    ]);
    assert.match((await bridgeCall(driver, 'store:open', { path: '../escape.json' })).failure ?? '', /.+/);
  });
});
