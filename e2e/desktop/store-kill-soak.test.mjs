import assert from 'node:assert/strict';
import { test } from 'node:test';
import { runStoreKillSoak } from '../lib/store-kill-soak.mjs';

// The long form of this soak is e2e/bench/store-kill-soak.mjs.
test('store.json stays whole and keeps "baseURL" when the program is killed while the page writes', { timeout: 30 * 60 * 1000 }, async (t) => {
  const report = await runStoreKillSoak({ kills: 50 });
  t.diagnostic(`kills ${report.kills} in ${report.wallMs} ms, seed ${report.seed}: ${JSON.stringify(report.outcomes)}, starts tried again: ${report.retriedStarts.length}`);
  assert.deepEqual(report.failures, [], `seed ${report.seed}, files kept in ${report.home}`);
  assert.equal(report.outcomes.unchanged + report.outcomes.changed, 50);
});
