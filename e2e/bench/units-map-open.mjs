// Benchmark of the first open of the units map with a large organisation (not a test): the demo
// data with organisation 1 grown to 10,000 units, shown by the desktop program under Xvfb with
// software rendering. Each run starts the program afresh, signed in on the overview, and opens
// /1/units once; the first run warms the file cache and is left out. Reports per run and as
// medians with their ranges, measured inside the page:
//   - the time from the open to the first frame with the screen, and to the first with markers;
//   - the longest stall of the page's main thread in between (the largest gap between animation
//     frames; WebKit has no Long Tasks API) and the three largest gaps, with when each ended;
//   - the largest gap while the unit data is computed, and how long it took until the data was
//     there and where its units were grouped (in a worker, or in the page).
// Each run waits (bounded) for a quiet CPU first; the machine may be shared, so read the medians.
//
//   cd e2e && xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" node bench/units-map-open.mjs [runs] [units]
//
// ORVANE_BINARY names another build of the program (say, of the main branch) to compare.
// Uses the sandbox's fixed port 8443 (the program's sandbox build signs in there).
import { demoFixture, percentile, round, withSignedInProgram } from '../lib/bench-program.mjs';
import { programPath } from '../lib/desktop.mjs';
import { QuietMachineGate } from '../lib/quiet-machine.mjs';
import { largeOrganisation, openUnitsScreen, readUnitDataTimes, unitMarkers } from '../lib/units-map-open.mjs';

const runs = Number(process.argv[2] ?? 7);
const unitCount = Number(process.argv[3] ?? 10000);

const fixture = largeOrganisation(await demoFixture(), unitCount);
const gate = new QuietMachineGate();
const results = [];
for (let run = 0; run <= runs; run += 1) {
  await gate.pass();
  const result = await withSignedInProgram({ fixture }, async (app) => ({
    ...(await app.driver.executeAsyncScript(openUnitsScreen, [unitMarkers])),
    unitData: await app.driver.executeScript(readUnitDataTimes, []),
  }));
  if (run > 0) results.push(result);
  console.error(`run ${run}${run === 0 ? ' (warm-up)' : ''}: ${JSON.stringify(result)}`);
}

const summary = (values) => ({ median: round(percentile(values, 50)), min: round(Math.min(...values)), max: round(Math.max(...values)) });
console.log(
  JSON.stringify(
    {
      program: programPath,
      units: unitCount,
      runs,
      firstFrameMs: summary(results.map((r) => r.firstFrameMs)),
      firstMarkersMs: summary(results.map((r) => r.firstMarkersMs)),
      longestStallMs: summary(results.map((r) => r.longestStallMs)),
      unitDataGapMs: summary(results.map((r) => r.unitDataGapMs)),
      unitDataMs: summary(results.map((r) => r.unitData.reduce((sum, entry) => sum + entry.ms, 0))),
      unitsGroupedIn: [...new Set(results.flatMap((r) => r.unitData.map((entry) => entry.in)))],
      quietMachine: gate.summary(),
      perRun: results,
    },
    null,
    2,
  ),
);
