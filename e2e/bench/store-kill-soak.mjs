// Soak of the settings store (not a test): SIGKILLs the program again and again while the
// page writes its store, and reports what the kills left behind. The e2e suite runs a
// short form (desktop/store-kill-soak.test.mjs).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" nice -n 19 node e2e/bench/store-kill-soak.mjs [kills] [seed]
import { runStoreKillSoak } from '../lib/store-kill-soak.mjs';

const kills = Number(process.argv[2] ?? 1000);
const seed = process.argv[3] === undefined ? undefined : Number(process.argv[3]);
const everyCycles = Math.max(1, Math.floor(kills / 100));

// SIGINT ends the soak after the running cycle, with the report of the kills so far.
let stop = false;
process.on('SIGINT', () => {
  stop = true;
});
const started = performance.now();
const report = await runStoreKillSoak({
  kills,
  seed,
  stopRequested: () => stop,
  onCycle(result) {
    const minutes = ((performance.now() - started) / 60000).toFixed(1);
    if (result.error || result.faults?.length) console.error(JSON.stringify(result));
    if (result.cycle % everyCycles === 0) console.error(`${result.cycle}/${kills} kills, ${minutes} min: ${JSON.stringify(result.outcomes)}`);
  },
});
console.log(JSON.stringify(report, null, 2));
process.exitCode = report.failures.length === 0 ? 0 : 1;
