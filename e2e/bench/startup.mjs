// Start-up benchmark of the desktop program (not a test): time from asking WebKitWebDriver
// for a session (which execs the program) to the page's first rendered screen, and the
// memory of the program and its WebKit processes once the page is up.
//
//   xvfb-run -a node e2e/bench/startup.mjs [runs]
import fs from 'node:fs/promises';
import { launchDesktop, programPath } from '../lib/desktop.mjs';

const runs = Number(process.argv[2] ?? 5);

async function children(pid) {
  const result = [];
  for (const entry of await fs.readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await fs.readFile(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) result.push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return result;
}

async function descendants(pid) {
  const all = [];
  for (const child of await children(pid)) all.push(child, ...(await descendants(child)));
  return all;
}

async function memoryOf(pid) {
  const status = await fs.readFile(`/proc/${pid}/status`, 'utf8');
  const field = (name) => Number(status.match(new RegExp(`${name}:\\s+(\\d+)`))?.[1] ?? 0);
  const rollup = await fs.readFile(`/proc/${pid}/smaps_rollup`, 'utf8').catch(() => '');
  const pss = Number(rollup.match(/^Pss:\s+(\d+)/m)?.[1] ?? 0);
  const name = status.match(/^Name:\s+(.*)$/m)?.[1];
  return { pid, name, peakRssKiB: field('VmHWM'), pssKiB: pss };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const samples = [];
for (let run = 0; run < runs; run += 1) {
  const started = performance.now();
  const app = await launchDesktop();
  const readyMs = performance.now() - started;
  const driverPid = app.driverPid();
  const processes = await Promise.all((await descendants(driverPid)).map((pid) => memoryOf(pid).catch(() => null)));
  samples.push({ readyMs, processes: processes.filter(Boolean) });
  await app.stop();
}
const program = (sample) => sample.processes.find((p) => p.name === 'tarnwell-orvan') ?? sample.processes[0];
console.log(
  JSON.stringify(
    {
      runs,
      executableBytes: (await fs.stat(programPath)).size,
      execToFirstRenderMs: { median: Math.round(median(samples.map((s) => s.readyMs))), all: samples.map((s) => Math.round(s.readyMs)) },
      programPeakRssKiB: median(samples.map((s) => program(s).peakRssKiB)),
      allProcessesPssKiB: median(samples.map((s) => s.processes.reduce((sum, p) => sum + p.pssKiB, 0))),
      processes: samples.at(-1).processes,
    },
    null,
    2,
  ),
);
