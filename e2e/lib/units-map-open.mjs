// What the benchmarks of the units map share: the demo data with organisation 1 grown to a large
// organisation, and the first open of its units screen as the page sees it.

/** What the map draws for the units: a box or pill per marker, a count where the renderer merged. */
export const unitMarkers = 'app-units-map app-unit-marker, app-units-map .count';

/**
 * The demo data with organisation 1 grown to `unitCount` units around Aachen: two of three units
 * stand in a group of up to four within a few metres, the rest alone. The same units every time.
 */
export function largeOrganisation(demo, unitCount) {
  const fixture = structuredClone(demo);
  let seed = 7;
  const random = () => ((seed = (seed * 16807) % 2147483647) - 1) / 2147483646;
  const statuses = fixture.units.filter((u) => u.status).map((u) => u.status);
  for (let n = 0; fixture.units.filter((u) => u.organizationId === 1).length < unitCount; n += 1) {
    const alone = n % 3 === 0;
    const base = alone || n % 4 === 1 ? { latitude: 50.6 + random() * 0.6, longitude: 5.8 + random() * 0.8 } : null;
    const anchor = base ?? fixture.units[fixture.units.length - 1].position;
    fixture.units.push({
      id: 200000 + n,
      organizationId: 1,
      name: `Fahrzeug ${n + 1}`,
      categoryID: null,
      position: base ?? { latitude: anchor.latitude + random() * 0.0001, longitude: anchor.longitude + random() * 0.0001 },
      status: statuses[n % statuses.length],
      description: '',
      externalID: '',
    });
  }
  return fixture;
}

/**
 * In the page (an asynchronous WebDriver script): opens /1/units from the page's router and
 * resolves once a frame with unit markers has been drawn, with the milliseconds from the open to
 *   - firstFrameMs: the first frame drawn with the screen (its map card) in the document;
 *   - firstMarkersMs: the first frame drawn with unit markers;
 * and the main thread's stalls in between: WebKit has no Long Tasks API (no 'longtask' among
 * PerformanceObserver.supportedEntryTypes), so they are read from the animation frames, which
 * come only while the main thread is free: `longestStallMs` is the largest gap between two
 * frames, `stalls` the three largest with the time into the open at which each ended, and
 * `unitDataGapMs` the largest gap that overlaps the computation of the unit data (from the units'
 * arrival until their data is there): what that computation adds to a frame. Where the engine
 * has long tasks, `longestTaskMs` is the longest one as well.
 *
 * A frame's callback runs before the frame is drawn, so a change seen there shows once the next
 * callback runs: that one's time is taken.
 */
export const openUnitsScreen = `
  const [markers, done] = arguments;
  const longTasks = [];
  const observesTasks = PerformanceObserver.supportedEntryTypes?.includes('longtask') ?? false;
  const observer = observesTasks ? new PerformanceObserver((list) => longTasks.push(...list.getEntries())) : null;
  observer?.observe({ type: 'longtask' });
  const gaps = [];
  let firstFrameMs = null;
  let screenShown = false;
  let markersShown = false;
  const started = performance.now();
  let last = started;
  history.pushState(null, '', '/1/units');
  dispatchEvent(new PopStateEvent('popstate'));
  const frame = (now) => {
    const at = now - started;
    gaps.push({ ms: now - last, at });
    last = now;
    if (screenShown && firstFrameMs === null) firstFrameMs = at;
    if (markersShown) {
      observer?.disconnect();
      const round = (ms) => Math.round(ms * 10) / 10;
      const stalls = [...gaps].sort((a, b) => b.ms - a.ms).slice(0, 3).map((gap) => ({ ms: round(gap.ms), at: round(gap.at) }));
      const [unitData] = performance.getEntriesByName('unit-data', 'measure');
      const computed = unitData && { from: unitData.startTime - started, to: unitData.startTime + unitData.duration - started };
      const overlapping = computed ? gaps.filter((gap) => gap.at >= computed.from && gap.at - gap.ms <= computed.to) : [];
      done({
        firstFrameMs: round(firstFrameMs),
        firstMarkersMs: round(at),
        longestStallMs: stalls[0]?.ms ?? 0,
        stalls,
        unitDataGapMs: round(Math.max(0, ...overlapping.map((gap) => gap.ms))),
        longestTaskMs: observesTasks ? round(Math.max(0, ...longTasks.map((task) => task.duration))) : null,
      });
      return;
    }
    screenShown ||= document.querySelector('app-units .map-card') !== null;
    markersShown = document.querySelector(markers) !== null;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);`;

/**
 * In the page: how long each computation of the unit data took until the data was there, and
 * where its units were grouped (a build without the worker grouped them in the page).
 */
export const readUnitDataTimes = `return performance.getEntriesByName('unit-data', 'measure')
  .map((entry) => ({ ms: Math.round(entry.duration * 10) / 10, in: entry.detail?.groupedIn ?? 'page' }));`;
