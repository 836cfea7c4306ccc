// Start-up benchmark (not a test), run by `make bench`: the program against the bare engine
// (MiniBrowser) and Chromium `--app` on the same user interface build — the program with its
// built-in files, the browsers with the same files from a local server.
//
// Each run gets fresh per-user folders and a session bus of its own, is executed through the
// exec stamp and timed by the page probe (no WebDriver): exec → navigation start,
// DOMContentLoaded → first screen ready, exec → ready, and the PSS of the candidate's whole
// process tree 5 s after ready. Rounds run every candidate once, in an order that rotates
// from round to round; the first round warms the caches and is discarded. Two scenarios: the
// sign-in page and a signed-in start to the overview, both against the sandbox on 8443. Then a
// few runs measure page-to-native round trips and downloads inside the page.
//
//   BENCH_ROUNDS=11 BENCH_MICRO_RUNS=3 BENCH_SOFTWARE=1 BENCH_SCENARIOS=sign-in,signed-in \
//     node e2e/bench/side-by-side.mjs        (under X and a session bus: tools/bench.sh)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { startSandbox } from '../../sandbox/harness.mjs';
import { programPath, repositoryRoot, sandboxTrust } from '../lib/desktop.mjs';
import { QuietMachineGate } from '../lib/quiet-machine.mjs';
import { clientEntries, seedSignIn } from '../lib/signed-in-home.mjs';
import { goalLine, microTable, scenarioTable, summarise } from '../lib/side-by-side-report.mjs';
import { benchToolsDir, newRun, startChromium, startMiniBrowser, startProgram } from '../lib/start-candidates.mjs';
import { serveUi } from '../lib/ui-server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const uiRoot = path.join(repositoryRoot, 'ui/dist/browser');
const settings = {
  rounds: Number(process.env.BENCH_ROUNDS ?? 11),
  microRuns: Number(process.env.BENCH_MICRO_RUNS ?? 3),
  software: process.env.BENCH_SOFTWARE !== '0',
  scenarios: (process.env.BENCH_SCENARIOS ?? 'sign-in,signed-in').split(',').filter(Boolean),
  memoryDelayMs: 5000,
  readyTimeoutMs: 30000,
};
const account = 'leitstelle';
const uiPort = 4200;
const uiOrigin = `http://localhost:${uiPort}`;

const probeTemplate = await fs.readFile(path.join(here, '../lib/start-probe.js'), 'utf8');
const probeSource = (config) => probeTemplate.replace('__BENCH_CONFIG__', JSON.stringify(config));

/** Every file of the build, as absolute paths of the page's origin; the smallest one apart. */
async function buildFiles() {
  const entries = await fs.readdir(uiRoot, { recursive: true, withFileTypes: true });
  const files = await Promise.all(
    entries
      .filter((entry) => entry.isFile())
      .map(async (entry) => {
        const file = path.join(entry.parentPath ?? entry.path, entry.name);
        return { url: `/${path.relative(uiRoot, file).split(path.sep).join('/')}`, size: (await fs.stat(file)).size };
      }),
  );
  const smallest = files.reduce((a, b) => (b.size < a.size ? b : a));
  return { assets: files.map((file) => file.url), tinyAsset: smallest.url };
}

/**
 * The raw size of the JavaScript the document loads before anything else: its scripts and
 * module preloads and, transitively, what they import statically.
 */
async function initialScriptBytes() {
  const document = await fs.readFile(path.join(uiRoot, 'index.html'), 'utf8');
  const pending = [
    ...document.matchAll(/<script[^>]*\ssrc="([^"]+\.js)"/g),
    ...document.matchAll(/<link[^>]*rel="modulepreload"[^>]*href="([^"]+)"/g),
  ].map(([, name]) => name.replace(/^\//, ''));
  const seen = new Set();
  let bytes = 0;
  while (pending.length > 0) {
    const name = pending.pop();
    if (seen.has(name)) continue;
    seen.add(name);
    const source = await fs.readFile(path.join(uiRoot, name), 'utf8');
    bytes += Buffer.byteLength(source);
    // static imports only: import{…}from"./x.js", import x from"./x.js", import"./x.js" — not import("./x.js")
    for (const [, imported] of source.matchAll(/\bimport\s*(?:(?:\{[^}]*\}|[\w$*][\w$*\s,]*)\s*from\s*)?["']\.\/([\w.-]+\.js)["']/g)) {
      pending.push(path.posix.join(path.posix.dirname(name), imported));
    }
  }
  return bytes;
}

// Where the browsers' probe comes from: the document the local server hands out.
const browserProbe = { source: null };

const candidates = {
  program: { id: 'program', label: 'program', engine: 'program' },
  miniBrowser: { id: 'minibrowser', label: 'MiniBrowser', engine: 'minibrowser' },
  chromium: { id: 'chromium', label: 'Chromium --app', engine: 'chromium' },
  programSoftware: { id: 'program-sw', label: 'program (software)', engine: 'program', software: true },
  miniBrowserSoftware: { id: 'minibrowser-sw', label: 'MiniBrowser (software)', engine: 'minibrowser', software: true },
};

// Both scenarios run against the sandbox, so that the sign-in page is the one a user sees
// (without its service the page stays at its start and retries); they differ in the sign-in
// each run starts with.
const scenarios = {
  'sign-in': {
    title: 'Sign-in page',
    screen: { path: '^/login$', selector: 'app-login' },
    candidates: [
      candidates.program,
      candidates.miniBrowser,
      candidates.chromium,
      ...(settings.software ? [candidates.programSoftware, candidates.miniBrowserSoftware] : []),
    ],
    async prepare(run, candidate, sandbox) {
      return { localStorage: null, env: candidate.engine === 'program' ? sandboxTrust(sandbox) : {} };
    },
  },
  'signed-in': {
    title: 'Signed-in start to the overview',
    screen: { path: '^/\\d+/dashboard$', selector: 'app-dashboard' },
    candidates: [candidates.program, candidates.miniBrowser, candidates.chromium],
    // The program's settings store, or the browser flavour's local storage, holds a fresh sign-in.
    async prepare(run, candidate, sandbox) {
      if (candidate.engine === 'program') {
        await seedSignIn({ sandbox, dirs: run.dirs, account });
        return { localStorage: null, env: sandboxTrust(sandbox) };
      }
      const tokens = await sandbox.signIn(account, { redirectUri: `${uiOrigin}/callback`, audience: sandbox.serviceUrl });
      const entries = Object.entries(clientEntries(tokens, Date.now())).map(([key, value]) => [`oidc.${key}`, value]);
      return { localStorage: Object.fromEntries(entries), env: {} };
    },
  },
};

/** The sandbox on 8443 and the local server of the browsers' files, which forwards API calls to it. */
async function startServices() {
  const sandbox = await startSandbox({ port: 8443 });
  try {
    const ui = await serveUi({
      port: uiPort,
      root: uiRoot,
      api: { url: sandbox.serviceUrl, ca: sandbox.ca },
      headScript: () => browserProbe.source,
    });
    return {
      sandbox,
      stop: async () => {
        await ui.stop();
        await sandbox.stop();
      },
    };
  } catch (error) {
    await sandbox.stop();
    throw error;
  }
}

async function launch(run, candidate, { scenario, sandbox, probe, echo }) {
  const prepared = await scenario.prepare(run, candidate, sandbox);
  const source = probeSource({ ...probe, screen: scenario.screen, localStorage: prepared.localStorage });
  if (candidate.engine === 'program') {
    const probeFile = path.join(run.dirs.home, 'probe.js');
    await fs.writeFile(probeFile, source);
    startProgram(run, { probeFile, software: candidate.software, echo, env: prepared.env });
  } else {
    browserProbe.source = source;
    if (candidate.engine === 'minibrowser') startMiniBrowser(run, { url: `${uiOrigin}/`, software: candidate.software, echo, ignoreTls: true });
    else startChromium(run, { url: `${uiOrigin}/`, trustSpki: sandbox.serverSpki });
  }
}

const failures = [];

/** One timed start of `candidate`; null when it failed (the failure is kept for the printout). */
async function timedStart(candidate, scenario, { gate, sandbox }) {
  await gate.pass();
  const run = await newRun();
  try {
    await launch(run, candidate, { scenario, sandbox, probe: { measure: null }, echo: false });
    const ready = await run.report('ready', settings.readyTimeoutMs);
    const exec = await run.execStamp();
    await sleep(Math.max(0, ready.ready + settings.memoryDelayMs - Date.now()));
    const memory = await run.memory();
    return {
      execToNavigationMs: ready.navigationStart - exec,
      contentLoadedToReadyMs: ready.domContentLoaded === null ? NaN : ready.ready - ready.domContentLoaded,
      execToReadyMs: ready.ready - exec,
      pssMiB: memory.pssKiB / 1024,
      processCount: memory.processes.length,
    };
  } catch (error) {
    failures.push(`${scenario.title}, ${candidate.label}: ${error.message}\n${run.output()}`);
    return null;
  } finally {
    await run.stop();
  }
}

/** Round trips and downloads measured inside the page, a second after its first screen. */
async function pageMeasurement(candidate, scenario, { sandbox, files }) {
  const run = await newRun();
  try {
    const probe = { measure: { delayMs: 1000, batches: 21, perBatch: 20, downloads: 5, ...files } };
    await launch(run, candidate, { scenario, sandbox, probe, echo: candidate.engine !== 'chromium' });
    await run.report('ready', settings.readyTimeoutMs);
    return await run.report('measure', 60000);
  } catch (error) {
    failures.push(`page measurement, ${candidate.label}: ${error.message}\n${run.output()}`);
    return null;
  } finally {
    await run.stop();
  }
}

const rotated = (list, by) => list.map((_, index) => list[(index + by) % list.length]);

async function runScenario(name, context) {
  const scenario = scenarios[name];
  const samples = {};
  const micro = {};
  for (let round = 0; round <= settings.rounds; round += 1) {
    for (const candidate of rotated(scenario.candidates, round)) {
      const result = await timedStart(candidate, scenario, context);
      if (round > 0 && result) (samples[candidate.id] ??= []).push(result);
    }
    process.stderr.write(`${name}: round ${round}/${settings.rounds}${round === 0 ? ' (warm-up)' : ''} done\n`);
  }
  if (name === 'sign-in') {
    const measured = [candidates.program, candidates.miniBrowser, candidates.chromium];
    for (let runIndex = 0; runIndex < settings.microRuns; runIndex += 1) {
      for (const candidate of rotated(measured, runIndex)) {
        const result = await pageMeasurement(candidate, scenario, context);
        if (result) (micro[candidate.id] ??= []).push(result);
      }
    }
    micro.candidates = measured;
  }
  return { scenario, samples, micro };
}

function version(command, args) {
  try {
    return execFileSync(command, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch {
    return 'unknown';
  }
}

function printGoals(results, initialBytes) {
  console.log('\nGoals (ratios of medians, this run)');
  for (const { scenario, samples } of results) {
    const of = (id, key) => summarise((samples[id] ?? []).map((run) => run[key]));
    const short = scenario === scenarios['sign-in'] ? 'sign-in' : 'signed-in';
    console.log(goalLine(`${short}: exec → ready, program / MiniBrowser`, of('program', 'execToReadyMs'), of('minibrowser', 'execToReadyMs'), 0.8));
    console.log(goalLine(`${short}: exec → ready, program / Chromium --app`, of('program', 'execToReadyMs'), of('chromium', 'execToReadyMs'), 0.75));
    console.log(goalLine(`${short}: PSS, program / Chromium --app`, of('program', 'pssMiB'), of('chromium', 'pssMiB'), 0.6));
    if (samples['program-sw']) {
      console.log(goalLine(`${short}: (software) exec → ready, program / MiniBrowser`, of('program-sw', 'execToReadyMs'), of('minibrowser-sw', 'execToReadyMs'), 0.8));
      console.log(goalLine(`${short}: (software) PSS, program / Chromium --app`, of('program-sw', 'pssMiB'), of('chromium', 'pssMiB'), 0.6));
      console.log(goalLine(`${short}: (software) PSS, program / MiniBrowser`, of('program-sw', 'pssMiB'), of('minibrowser-sw', 'pssMiB'), 1.0));
    }
  }
  const kB = initialBytes / 1000;
  console.log(`  ${'initial JavaScript, raw'.padEnd(56)} ${`${Math.round(kB)} kB`.padEnd(7)} (≤ 500 kB)  ${kB <= 500 ? 'met' : 'NOT met'}`);
}

async function main() {
  const gate = new QuietMachineGate({
    minIdle: Number(process.env.BENCH_QUIET_IDLE ?? 0.85),
    budgetMs: Number(process.env.BENCH_QUIET_BUDGET_S ?? 180) * 1000,
  });
  const files = await buildFiles();
  const initialBytes = await initialScriptBytes();
  const startedAt = new Date();
  const results = [];
  const unknown = settings.scenarios.filter((name) => !scenarios[name]);
  if (unknown.length) throw new Error(`unknown scenario ${unknown.join(', ')} (sign-in, signed-in)`);
  const services = await startServices();
  try {
    for (const name of settings.scenarios) results.push(await runScenario(name, { gate, files, sandbox: services.sandbox }));
  } finally {
    await services.stop();
  }

  console.log(`Start-up side by side, ${startedAt.toISOString()}, ${os.cpus().length} CPUs, display ${process.env.DISPLAY}`);
  console.log(`program ${programPath}; WebKitGTK ${version('pkg-config', ['--modversion', 'webkitgtk-6.0'])}; ${version('/usr/bin/chromium', ['--version'])}`);
  console.log(`${settings.rounds} rounds after a discarded warm-up round, order rotating; the same UI build (${files.assets.length} files)`);
  for (const { scenario, samples, micro } of results) {
    console.log(`\n${scenario.title}`);
    console.log(scenarioTable(scenario.candidates, samples));
    if (micro.candidates) {
      console.log(`\nInside the page, ${settings.microRuns} runs each (bridge: program only; WebKit's own round trip: a message handler added for the benchmark)`);
      console.log(microTable(micro.candidates, micro));
    }
  }
  printGoals(results, initialBytes);

  const quiet = gate.summary();
  console.log(
    `\nQuiet machine: runs start at ≥ ${Math.round(quiet.minIdle * 100)} % idle CPU; waited ${quiet.waitedS} s in all; lowest idle share ${Math.round(quiet.lowestIdle * 100)} %; load average now ${quiet.load1.toFixed(2)}`,
  );
  if (quiet.busyStarts > 0) console.log(`WARNING: ${quiet.busyStarts} run(s) started on a busy machine (the wait for quiet ran out): figures may be noisy`);
  if (failures.length > 0) {
    console.log(`\nWARNING: ${failures.length} run(s) failed and are left out:`);
    for (const failure of failures.slice(0, 5)) console.log(`--- ${failure}`);
  }
  await fs.mkdir(benchToolsDir, { recursive: true });
  const saved = path.join(benchToolsDir, `side-by-side-${startedAt.toISOString().replace(/[:.]/g, '-')}.json`);
  await fs.writeFile(saved, JSON.stringify({ settings, quiet, initialBytes, results: results.map(({ scenario, samples, micro }) => ({ scenario: scenario.title, samples, micro })), failures }, null, 2));
  console.log(`\nAll figures: ${path.relative(process.cwd(), saved)}`);
}

await main();
