// Runs the end-to-end test files (npm test), several at a time where the machine allows it:
// each file in a network namespace of its own, since every desktop test's sandbox listens on
// port 8443 (the address the sandbox build of the program is made for), on an X display of its
// own (tools/test-display.sh) and with a sandbox state folder of its lane. A file's output goes
// to a log of its own (build/e2e/logs/) and is printed whole when the file ends; a table of the
// files, slowest first, closes the run.
//
//   node run-files.mjs [file ...]      every file of desktop/ and browser/ when none is named
//
// E2E_JOBS sets how many files run at a time (default: one per core, at most 4). A namespace
// needs root; without one the files run one after another, as port 8443 allows.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repositoryRoot = path.resolve(here, '..');
const testDisplay = path.join(repositoryRoot, 'tools/test-display.sh');
const outputFolder = path.join(repositoryRoot, 'build/e2e');
// A file that runs longer than this has hung: it is ended and counts as failed.
const fileLimitMs = 15 * 60 * 1000;
// The files that take longest start first, so that the run does not end waiting for one of
// them alone. Any other file comes after them, in name order.
const slowestFirst = [
  'desktop/signed-in-frame.test.mjs',
  'desktop/store-kill-soak.test.mjs',
  'desktop/self-update.test.mjs',
  'desktop/sends-once.test.mjs',
  'desktop/deep-links.test.mjs',
  'desktop/participants.test.mjs',
  'desktop/units.test.mjs',
  'desktop/web-process-failure.test.mjs',
];

function testFiles(named) {
  if (named.length > 0) return named;
  const found = ['desktop', 'browser'].flatMap((folder) =>
    fs
      .readdirSync(path.join(here, folder))
      .filter((name) => name.endsWith('.test.mjs'))
      .map((name) => `${folder}/${name}`),
  );
  const rank = (file) => (slowestFirst.includes(file) ? slowestFirst.indexOf(file) : slowestFirst.length);
  return found.sort((a, b) => rank(a) - rank(b) || a.localeCompare(b));
}

const canIsolate = process.getuid?.() === 0 && spawnSync('unshare', ['-n', 'true']).status === 0;

function laneCount() {
  const asked = Number.parseInt(process.env.E2E_JOBS ?? '', 10);
  const wanted = Number.isInteger(asked) && asked > 0 ? asked : Math.min(4, os.availableParallelism());
  return canIsolate ? wanted : 1;
}

/** The command that runs one test file, in a network namespace of its own where it can. */
function fileCommand(file) {
  const test = [testDisplay, process.execPath, '--test', '--test-concurrency=1', '--test-reporter=tap', file];
  if (!canIsolate) return test;
  return ['unshare', '-n', '--', 'sh', '-c', 'ip link set lo up && exec "$0" "$@"', ...test];
}

/** The counts of the TAP summary that node's test runner writes last. */
function counts(log) {
  const count = (name) => Number(log.match(new RegExp(`^# ${name} (\\d+)$`, 'gm'))?.at(-1)?.split(' ').at(-1) ?? 0);
  return { pass: count('pass'), fail: count('fail'), cancelled: count('cancelled'), skipped: count('skipped') };
}

const running = new Set();

function runFile(file, lane) {
  const logFile = path.join(outputFolder, 'logs', `${file.replace(/\.test\.mjs$/, '').replace('/', '-')}.log`);
  const stateFolder = path.join(outputFolder, `lane-${lane}`, 'sandbox-state');
  fs.mkdirSync(stateFolder, { recursive: true });
  const output = fs.openSync(logFile, 'w');
  const [command, ...args] = fileCommand(file);
  const started = performance.now();
  const child = spawn(command, args, {
    cwd: here,
    env: { ...process.env, SANDBOX_STATE_DIR: stateFolder },
    stdio: ['ignore', output, output],
    detached: true,
  });
  fs.closeSync(output);
  running.add(child);
  let timedOut = false;
  let kill;
  const limit = setTimeout(() => {
    timedOut = true;
    endGroup(child, 'SIGTERM');
    kill = setTimeout(() => endGroup(child, 'SIGKILL'), 10_000);
  }, fileLimitMs);
  return new Promise((resolve) => {
    let ended = false;
    const end = (code, signal) => {
      if (ended) return;
      ended = true;
      clearTimeout(limit);
      clearTimeout(kill);
      running.delete(child);
      const seconds = (performance.now() - started) / 1000;
      if (timedOut) fs.appendFileSync(logFile, `\nended after ${fileLimitMs / 60000} minutes: the file hung\n`);
      const log = fs.readFileSync(logFile, 'utf8');
      const tests = counts(log);
      const passed = code === 0 && tests.fail === 0 && tests.cancelled === 0;
      const result = passed ? 'passed' : timedOut ? 'HUNG' : 'FAILED';
      process.stdout.write(
        `\n===== ${file}\n${log}${log.endsWith('\n') ? '' : '\n'}` +
          `===== ${file}: ${result} (${code ?? signal}) in ${seconds.toFixed(1)} s, ${tests.pass} test(s) passed\n`,
      );
      resolve({ file, seconds, passed, result, tests });
    };
    child.once('error', (error) => {
      fs.appendFileSync(logFile, `\ncould not start ${command}: ${error.message}\n`);
      end(null, 'not started');
    });
    child.once('close', end);
  });
}

function endGroup(child, signal) {
  try {
    process.kill(-child.pid, signal);
  } catch {
    // the group has ended
  }
}

for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => {
    for (const child of running) endGroup(child, 'SIGTERM');
    process.exit(1);
  });
}

async function main() {
  const files = testFiles(process.argv.slice(2));
  const lanes = Math.min(laneCount(), files.length);
  fs.mkdirSync(path.join(outputFolder, 'logs'), { recursive: true });
  console.log(
    `${files.length} test file(s), ${lanes} at a time` +
      (canIsolate ? ', each in a network namespace of its own' : ' (no network namespace without root: one after another)'),
  );
  const queue = [...files];
  const results = [];
  const lane = async (number) => {
    while (queue.length > 0) results.push(await runFile(queue.shift(), number));
  };
  const started = performance.now();
  await Promise.all(Array.from({ length: lanes }, (_, index) => lane(index + 1)));
  const seconds = (performance.now() - started) / 1000;

  results.sort((a, b) => b.seconds - a.seconds);
  console.log(`\nend-to-end test files, slowest first (${seconds.toFixed(1)} s in all, ${lanes} at a time):`);
  for (const { file, seconds: took, result, tests } of results)
    console.log(`${took.toFixed(1).padStart(8)} s  ${result.padEnd(6)}  ${String(tests.pass).padStart(3)} passed  ${file}`);
  const sum = (name) => results.reduce((total, { tests }) => total + tests[name], 0);
  const failedFiles = results.filter(({ passed }) => !passed);
  console.log(`tests: ${sum('pass')} passed, ${sum('fail') + sum('cancelled')} failed, ${sum('skipped')} skipped`);
  console.log(`files: ${results.length - failedFiles.length} passed, ${failedFiles.length} failed`);
  process.exitCode = failedFiles.length > 0 ? 1 : 0;
}

await main();
