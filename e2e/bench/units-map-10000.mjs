// Benchmark of the units map with a large organisation (not a test): the demo data with
// organisation 1 grown to 10,000 units with positions (most of them in small groups of nearby
// units, the rest alone), shown by the desktop program under Xvfb with software rendering.
// Measures, inside the page:
//   - the time from opening /1/units to the first frame with the screen and to the first that
//     shows unit markers, the largest gap between frames in between, and how long the unit data
//     (positions, groups, bounding box) took and where it was computed (bench/units-map-open.mjs
//     repeats this open on fresh starts, for medians);
//   - the frame times while the map is panned with the arrow keys (real key input);
//   - the longest stall of the page's main thread (the largest gap between the ticks of a
//     16 ms timer) while the map loads and while it pans: the shell's watchdog restarts a web
//     process whose page does not answer its ping within 15 s.
//
//   cd e2e && xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" node bench/units-map-10000.mjs [pans] [units]
//
// Uses the sandbox's fixed port 8443 (the program's sandbox build signs in there).
import { demoFixture, percentile, round, withSignedInProgram } from '../lib/bench-program.mjs';
import { Key, pressKeys, sendKeys } from '../lib/input.mjs';
import { waitFor } from '../lib/processes.mjs';
import { largeOrganisation, openUnitsScreen, readUnitDataTimes, unitMarkers } from '../lib/units-map-open.mjs';

const pans = Number(process.argv[2] ?? 24);
// A second argument sets the organisation's size: with 12 (the demo data as it is) the same pans
// show what the base map alone costs.
const unitCount = Number(process.argv[3] ?? 10000);

// In the page: a timer that notes the largest gap between its ticks, read and reset by `stalls`.
const watchStalls = `
  window.__stall = { last: performance.now(), longest: 0 };
  setInterval(() => {
    const now = performance.now();
    window.__stall.longest = Math.max(window.__stall.longest, now - window.__stall.last);
    window.__stall.last = now;
  }, 16);`;
const takeLongestStall = `const longest = window.__stall.longest; window.__stall.longest = 0; return longest;`;

// In the page: frame times from now until `stopFrames` is run.
const recordFrames = `
  window.__frames = [];
  let last = performance.now();
  const step = (now) => { window.__frames.push(now - last); last = now; if (window.__frames) requestAnimationFrame(step); };
  requestAnimationFrame(step);`;
const stopFrames = `const frames = window.__frames; window.__frames = null; return frames;`;

const demo = await demoFixture();
await withSignedInProgram({ fixture: largeOrganisation(demo, unitCount) }, async (app) => {
  await app.driver.executeScript(watchStalls, []);
  const open = await app.driver.executeAsyncScript(openUnitsScreen, [unitMarkers]);
  // Let the base map finish loading, then read the longest stall of the whole load.
  await waitFor(async () => (await app.driver.executeScript(`return document.querySelectorAll(arguments[0]).length`, [unitMarkers])) > 0, {
    timeoutMs: 30000,
    what: 'markers',
  });
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const loadStallMs = await app.driver.executeScript(takeLongestStall, []);

  await sendKeys(app, 'app-units-map canvas.maplibregl-canvas', Key.Null);
  await app.driver.executeScript(recordFrames, []);
  const directions = [Key.ArrowRight, Key.ArrowDown, Key.ArrowLeft, Key.ArrowUp];
  for (let n = 0; n < pans; n += 1) await pressKeys(app, directions[Math.floor(n / 3) % directions.length]);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const frames = (await app.driver.executeScript(stopFrames, [])).slice(1);
  const panStallMs = await app.driver.executeScript(takeLongestStall, []);
  const markers = await app.driver.executeScript(`return document.querySelectorAll('app-units-map mgl-marker').length`, []);
  const unitData = await app.driver.executeScript(readUnitDataTimes, []);

  console.log(
    JSON.stringify(
      {
        units: unitCount,
        openToFirstFrameMs: open.firstFrameMs,
        openToFirstMarkersMs: open.firstMarkersMs,
        longestFrameGapWhileOpeningMs: open.longestStallMs,
        unitData,
        longestMainThreadStallMs: { whileLoading: round(loadStallMs), whilePanning: round(panStallMs), watchdogDeadline: 15000 },
        panFrameMs: { frames: frames.length, median: round(percentile(frames, 50)), p90: round(percentile(frames, 90)), max: round(Math.max(...frames)) },
        markersInViewAfterPanning: markers,
      },
      null,
      2,
    ),
  );
});
