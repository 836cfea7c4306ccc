// Benchmark of the units screen's data (not a test): 10,000 units over a district of about
// 110 km by 90 km, most of them standing in small groups at stations, many alone, a few without
// a position. Times loadUnitData (points, grouping of nearby units, groups, bounding box) in
// Node, the first run cold, then reports the median and the maximum of all runs. Goal: 100 ms.
//
//   cd e2e && node bench/units-10000.mjs [runs]
import { mkdtemp, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath, pathToFileURL } from 'node:url';

const runs = Number(process.argv[2] ?? 20);
const unitCount = 10000;
const uiFolder = fileURLToPath(new URL('../../ui/', import.meta.url));
const esbuild = createRequire(path.join(uiFolder, 'package.json'))('esbuild');

/** The same units every run: a small linear congruential generator, seeded. */
function seededRandom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

function districtUnits() {
  const random = seededRandom(20251217);
  const west = 5.6;
  const south = 50.4;
  const spot = () => [west + random() * 1.6, south + random() * 0.8];
  /** A few metres around a station. */
  const near = ([longitude, latitude]) => [longitude + (random() - 0.5) * 0.0002, latitude + (random() - 0.5) * 0.0001];
  const statusIds = [1, 2, 3, 4, 6, 7, 12, 15, 26];
  const colours = ['#2E7D32', '#FFFF00', '#000080', '#C62828', '#FFF', ''];
  const units = [];
  const add = (position) => {
    const id = units.length + 1;
    const statusId = statusIds[id % statusIds.length];
    units.push({
      id,
      name: `Einheit ${id}`,
      position: position && { longitude: position[0], latitude: position[1] },
      status: id % 11 === 0 ? null : { id: statusId, name: `Status ${statusId}`, color: colours[id % colours.length] },
      description: '',
      externalID: `EXT-${id}`,
    });
  };
  while (units.length < unitCount * 0.6) {
    const station = spot();
    const size = 2 + Math.floor(random() * 7);
    for (let i = 0; i < size && units.length < unitCount * 0.6; i += 1) add(near(station));
  }
  while (units.length < unitCount * 0.95) add(spot());
  while (units.length < unitCount) add(null);
  return units;
}

const folder = await mkdtemp(path.join(tmpdir(), 'units-bench-'));
try {
  const bundle = path.join(folder, 'unit-data.mjs');
  await esbuild.build({
    entryPoints: [path.join(uiFolder, 'directory/units/unit-data.ts')],
    bundle: true,
    format: 'esm',
    platform: 'node',
    outfile: bundle,
    logLevel: 'warning',
  });
  const { loadUnitData } = await import(pathToFileURL(bundle).href);
  const units = districtUnits();

  const times = [];
  let data;
  for (let run = 0; run < runs; run += 1) {
    const started = performance.now();
    data = await loadUnitData(units);
    times.push(performance.now() - started);
  }
  const sorted = [...times].sort((a, b) => a - b);
  const median = sorted.length % 2 ? sorted[(sorted.length - 1) / 2] : (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
  const grouped = data.unitClusters.features.filter((feature) => feature.properties.cluster !== undefined).length;
  console.log(
    `${units.length} units, ${data.unitPositions.features.length} with a position: ` +
      `${grouped} groups and ${data.unitClusters.features.length - grouped} lone units`,
  );
  console.log(`loadUnitData over ${runs} runs: first ${times[0].toFixed(1)} ms, median ${median.toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms (goal: 100 ms)`);
} finally {
  await rm(folder, { recursive: true, force: true });
}
