// Kills the real program with SIGKILL at random moments while the page is writing its
// settings store, and checks after every kill that store.json is whole: it parses, it is an
// object, it still holds "baseURL", every other value is one the page wrote in full, and the
// program starts again on it. The test runs a short form, e2e/bench/store-kill-soak.mjs a long one.
import fs from 'node:fs/promises';
import path from 'node:path';
import { childProcesses, launchDesktop, makeUserHome, processHasEnded, startSessionBus } from './desktop.mjs';
import { waitFor } from './processes.mjs';

export const defaultServiceUrl = 'https://localhost:8443';
const storeFolderName = 'com.tarnwell.quickactions';
const keyCount = 48;
const keyPrefix = 'soak.';

// The text of a written value, rebuilt from its sequence number and length, so that a value
// cut short or mixed with another write is seen. It runs in the page too, from its source.
// Quotes, backslashes, line breaks and non-ASCII letters exercise the file's escaping.
function soakText(seq, size) {
  const unit = `Übung ${seq} – "Zug\\3" ✓\n`;
  return unit.repeat(Math.ceil(size / unit.length)).slice(0, size);
}

// Runs in the page: bursts of store operations, all of a burst in flight at once, with
// pauses between bursts that are sometimes longer than the store's 100 ms save delay, so
// that kills fall before, during and after the file writes. Counts answered operations.
const startWritesInPage = `
  const [seed, keyCount, keyPrefix] = arguments;
  const soakText = ${soakText.toString()};
  const ipc = window.__TARNWELL_IPC__;
  const soak = (window.__storeSoak = { acked: 0, failures: [] });
  let state = seed >>> 0;
  const random = () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 4294967296;
  };
  const pick = (weighted) => {
    let roll = random() * weighted.reduce((sum, [weight]) => sum + weight, 0);
    for (const [weight, value] of weighted) if ((roll -= weight) < 0) return value;
    return weighted.at(-1)[1];
  };
  const key = () => keyPrefix + String(Math.floor(random() * keyCount)).padStart(2, '0');
  let seq = seed * 100000;
  const operation = (rid) => {
    const kind = pick([[80, 'set'], [10, 'delete'], [8, 'save'], [2, 'reset']]);
    if (kind === 'set') {
      const size = pick([[40, 0], [25, 40], [20, 700], [10, 6000], [4, 60000], [1, 250000]]);
      seq += 1;
      return ipc.invoke('store:set', { rid, key: key(), value: { seq, size, text: soakText(seq, size) } });
    }
    if (kind === 'delete') return ipc.invoke('store:delete', { rid, key: key() });
    return ipc.invoke('store:' + kind, { rid });
  };
  (async () => {
    const rid = await ipc.invoke('store:open', { path: 'store.json', options: { autoSave: true } });
    for (;;) {
      const burst = Array.from({ length: 1 + Math.floor(random() * 30) }, () =>
        operation(rid).then(
          () => { soak.acked += 1; },
          (failure) => { soak.failures.push(String(failure?.message ?? failure)); }));
      await Promise.all(burst);
      await new Promise((resume) => setTimeout(resume, Math.floor(random() * 180)));
    }
  })().catch((failure) => soak.failures.push(String(failure?.message ?? failure)));
`;

const acknowledgedWrites = (driver) =>
  driver.executeScript('return window.__storeSoak ?? { acked: 0, failures: [] }', []);

// A small seeded generator (mulberry32), so that a failing run can be repeated with its seed.
export function seededRandom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const isTemporaryOfStore = (name) => /^\.store\.json\.[A-Za-z0-9]{6}$/.test(name);

async function temporariesIn(folder) {
  return (await fs.readdir(folder).catch(() => [])).filter(isTemporaryOfStore);
}

/** What is wrong with the store file's text; an empty list when nothing is. */
export function storeFileFaults(text) {
  if (text === null) return ['store.json is missing'];
  if (text.length === 0) return ['store.json is empty'];
  let entries;
  try {
    entries = JSON.parse(text);
  } catch (error) {
    return [`store.json does not parse: ${error.message}`];
  }
  if (entries === null || typeof entries !== 'object' || Array.isArray(entries)) return ['store.json is not an object'];
  const faults = [];
  if (entries.baseURL !== defaultServiceUrl) faults.push(`"baseURL" is ${JSON.stringify(entries.baseURL)}`);
  for (const [key, value] of Object.entries(entries)) {
    if (key === 'baseURL') continue;
    // The page's sign-in client keeps its own entries as strings.
    if (key.startsWith('oidc.') && typeof value === 'string') continue;
    if (!key.startsWith(keyPrefix)) {
      faults.push(`unexpected entry ${JSON.stringify(key)}`);
      continue;
    }
    const whole =
      value !== null &&
      typeof value === 'object' &&
      Number.isInteger(value.seq) &&
      Number.isInteger(value.size) &&
      value.text === soakText(value.seq, value.size);
    if (!whole) faults.push(`entry ${key} is not a value the page wrote: ${JSON.stringify(value).slice(0, 120)}`);
  }
  return faults;
}

/**
 * Runs `kills` cycles of: start the program on the same user folders, start writes from the
 * page, wait for a random number (0 to maxAckedBeforeKill) of answered operations, SIGKILL
 * the program, check store.json. Returns the counts of what the kills left behind and the
 * failures found (empty when the store held up). `onCycle` hears each cycle's result with
 * the counts so far; `stopRequested` ends the soak early, after the cycle that is running.
 */
export async function runStoreKillSoak({
  kills,
  seed = Date.now() % 2 ** 31,
  maxAckedBeforeKill = 300,
  onCycle,
  stopRequested = () => false,
} = {}) {
  const random = seededRandom(seed);
  const bus = await startSessionBus();
  const dirs = await makeUserHome();
  const folder = path.join(dirs.config, storeFolderName);
  const file = path.join(folder, 'store.json');
  const readStore = () => fs.readFile(file, 'utf8').catch(() => null);
  const outcomes = { unchanged: 0, changed: 0, temporaryLeft: 0, writeFailures: 0 };
  const failures = [];
  const retriedStarts = [];
  // A start that timed out on a busy machine is tried again; a program that cannot start on
  // the file fails every time.
  const startAgain = async (cycle, attempts = 3) => {
    const errors = [];
    while (errors.length < attempts) {
      try {
        const app = await launchDesktop({ bus, dirs });
        if (errors.length > 0) retriedStarts.push({ cycle, errors });
        return app;
      } catch (error) {
        errors.push(error.message.split('\n')[0]);
      }
    }
    const copy = path.join(dirs.home, `failed-store-${cycle}.json`);
    await fs.copyFile(file, copy).catch(() => {});
    failures.push({ cycle, seed, what: `the program did not start on store.json: ${errors.join(' / ')}`, copy });
    return null;
  };
  const started = performance.now();
  let staleTemporaries = [];
  let done = 0;
  try {
    let cycle = 0;
    while (cycle < kills && !stopRequested()) {
      cycle += 1;
      const fail = async (what) => {
        const copy = path.join(dirs.home, `failed-store-${cycle}.json`);
        await fs.copyFile(file, copy).catch(() => {});
        failures.push({ cycle, seed, what, copy });
      };
      const app = await startAgain(cycle);
      if (!app) break;
      let result;
      try {
        // The start removes what a write cut off by the previous kill left behind.
        const leftOver = (await temporariesIn(folder)).filter((name) => staleTemporaries.includes(name));
        if (leftOver.length > 0) await fail(`the start left stale temporary files: ${leftOver.join(', ')}`);
        const before = await readStore();
        for (const fault of storeFileFaults(before)) await fail(`after the start: ${fault}`);

        const target = Math.floor(random() * (maxAckedBeforeKill + 1));
        await app.driver.executeScript(startWritesInPage, [Math.floor(random() * 2 ** 20), keyCount, keyPrefix]);
        const progress = await waitFor(
          async () => {
            const now = await acknowledgedWrites(app.driver);
            return now.acked >= target || now.failures.length > 0 ? now : false;
          },
          { timeoutMs: 60000, intervalMs: 5, what: `${target} answered store operations` },
        );
        const programs = await childProcesses(app.driverPid());
        for (const pid of programs) process.kill(pid, 'SIGKILL');
        await waitFor(async () => (await Promise.all(programs.map(processHasEnded))).every(Boolean), {
          what: 'the killed program to end',
        });

        const after = await readStore();
        const faults = storeFileFaults(after);
        for (const fault of faults) await fail(`after the kill: ${fault}`);
        if (progress.failures.length > 0) {
          outcomes.writeFailures += 1;
          await fail(`the page's store operations failed: ${progress.failures[0]}`);
        }
        staleTemporaries = await temporariesIn(folder);
        if (staleTemporaries.length > 0) outcomes.temporaryLeft += 1;
        if (after === before) outcomes.unchanged += 1;
        else outcomes.changed += 1;
        result = { cycle, target, acked: progress.acked, unchanged: after === before, temporaries: staleTemporaries.length, faults };
      } catch (error) {
        await fail(error.message.split('\n')[0]);
        result = { cycle, error: error.message };
      } finally {
        await app.stop();
      }
      done = cycle;
      onCycle?.({ ...result, outcomes });
    }
    // The last kill's file must carry a start as well.
    if (failures.length === 0) await (await startAgain(done + 1))?.stop();
    return { kills: done, seed, wallMs: Math.round(performance.now() - started), outcomes, retriedStarts, failures, home: dirs.home };
  } finally {
    await bus.stop();
    if (failures.length === 0) await fs.rm(dirs.home, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  }
}
