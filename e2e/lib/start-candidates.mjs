// The candidates of the side-by-side start-up benchmark: the program with its built-in files,
// and the bare engine (MiniBrowser) and Chromium `--app` on the same files from a local
// server. Each run is executed through the exec stamp, with fresh per-user folders and a
// session bus of its own, and ends with everything it started.
import { spawn } from 'node:child_process';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { programPath, repositoryRoot, startSessionBus } from './desktop.mjs';
import { endTree, treeMemory } from './process-tree.mjs';

export const benchToolsDir = process.env.ORVANE_BENCH_TOOLS ?? path.join(repositoryRoot, 'build/bench');
const execStamp = () => path.join(benchToolsDir, 'exec-stamp');
const probePreload = () => path.join(benchToolsDir, 'page-probe-preload.so');
export const miniBrowserPath = process.env.ORVANE_MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/MiniBrowser';
export const chromiumPath = process.env.ORVANE_CHROMIUM ?? '/usr/bin/chromium';

/** WebKit and GTK drawing on the CPU alone. */
export const softwareRendering = {
  GSK_RENDERER: 'cairo',
  WEBKIT_DISABLE_COMPOSITING_MODE: '1',
  WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1',
};

const reportLine = /orvane-bench (\{.*?\}) orvane-bench-end/g;

async function freshFolders() {
  const home = await fs.mkdtemp(path.join(os.tmpdir(), 'orvane-bench-'));
  const dirs = { home, config: path.join(home, 'config'), data: path.join(home, 'data'), cache: path.join(home, 'cache') };
  await Promise.all([dirs.config, dirs.data, dirs.cache].map((dir) => fs.mkdir(dir, { recursive: true })));
  return dirs;
}

/**
 * One started candidate: its process (exec stamp, then the candidate itself), the reports of
 * its page probe as they arrive, and what its run measured.
 */
class CandidateRun {
  #reports = [];
  #waiters = [];
  #output = [];

  constructor({ dirs, bus, marker }) {
    Object.assign(this, { dirs, bus, marker, stampFile: path.join(dirs.home, 'exec-stamp') });
  }

  start(command, args, env) {
    this.child = spawn(execStamp(), [this.stampFile, command, ...args], {
      env: {
        ...process.env,
        HOME: this.dirs.home,
        XDG_CONFIG_HOME: this.dirs.config,
        XDG_DATA_HOME: this.dirs.data,
        XDG_CACHE_HOME: this.dirs.cache,
        DBUS_SESSION_BUS_ADDRESS: this.bus.address,
        NO_AT_BRIDGE: '1',
        ORVANE_BENCH_RUN: this.marker.split('=')[1],
        ...env,
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    this.exited = new Promise((resolve) => this.child.once('exit', (code, signal) => resolve({ code, signal })));
    this.exited.then(({ code, signal }) => this.#settle(new Error(`the candidate ended (${code ?? signal}) before it reported`)));
    for (const stream of [this.child.stdout, this.child.stderr]) stream.on('data', (chunk) => this.#read(chunk.toString()));
  }

  #read(text) {
    this.#output.push(text);
    if (this.#output.length > 400) this.#output.splice(0, this.#output.length - 400);
    for (const [, json] of text.matchAll(reportLine)) {
      try {
        this.#reports.push(JSON.parse(json));
      } catch {
        continue;
      }
      this.#settle();
    }
  }

  #settle(error) {
    for (const waiter of [...this.#waiters]) {
      const report = this.#reports.find((candidate) => candidate.kind === waiter.kind || candidate.kind === 'error');
      if (report || error) {
        this.#waiters.splice(this.#waiters.indexOf(waiter), 1);
        clearTimeout(waiter.timer);
        if (report?.kind === 'error') waiter.reject(new Error(`the page probe failed: ${report.message}`));
        else if (report) waiter.resolve(report);
        else waiter.reject(error);
      }
    }
  }

  /** The probe's first report of `kind`, bounded by `timeoutMs`. */
  report(kind, timeoutMs) {
    return new Promise((resolve, reject) => {
      const waiter = { kind, resolve, reject };
      waiter.timer = setTimeout(() => {
        this.#waiters.splice(this.#waiters.indexOf(waiter), 1);
        reject(new Error(`no "${kind}" report within ${timeoutMs} ms`));
      }, timeoutMs);
      this.#waiters.push(waiter);
      this.#settle(this.child.exitCode !== null ? new Error('the candidate has ended') : undefined);
    });
  }

  async execStamp() {
    return Number(await fs.readFile(this.stampFile, 'utf8'));
  }

  memory() {
    return treeMemory(this.child.pid, this.marker);
  }

  output() {
    return this.#output.join('').slice(-4000);
  }

  async stop() {
    if (this.child) await endTree(this.child.pid, this.marker);
    await this.bus.stop();
    await fs.rm(this.dirs.home, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  }
}

let runNumber = 0;

/** Fresh folders and bus for one run; `prepare(dirs)` may seed the folders first. */
export async function newRun() {
  const dirs = await freshFolders();
  const bus = await startSessionBus();
  runNumber += 1;
  return new CandidateRun({ dirs, bus, marker: `ORVANE_BENCH_RUN=${process.pid}-${runNumber}` });
}

/**
 * The program, its built-in files and nothing else of the benchmark but the probe, which a
 * preloaded library adds to its web view at document start (`probeFile`).
 */
export function startProgram(run, { probeFile, software, echo = false, env = {} }) {
  run.start(programPath, [], {
    EXEC_STAMP_PRELOAD: probePreload(),
    ORVANE_BENCH_PROBE_SCRIPT: probeFile,
    ...(echo ? { ORVANE_BENCH_ECHO: '1' } : {}),
    ...(software ? softwareRendering : {}),
    ...env,
  });
}

/** MiniBrowser on `url`, the probe in the served document. */
export function startMiniBrowser(run, { url, software, echo = false, ignoreTls = false }) {
  const args = ['--enable-write-console-messages-to-stdout=true', ...(ignoreTls ? ['--ignore-tls-errors'] : []), url];
  run.start(miniBrowserPath, args, {
    ...(echo ? { EXEC_STAMP_PRELOAD: probePreload(), ORVANE_BENCH_ECHO: '1' } : {}),
    ...(software ? softwareRendering : {}),
  });
}

/** Chromium as an app window on `url`, with a profile of its own in the run's home. */
export function startChromium(run, { url, trustSpki }) {
  const args = [
    `--app=${url}`,
    `--user-data-dir=${path.join(run.dirs.home, 'chromium')}`,
    '--no-first-run',
    '--no-default-browser-check',
    '--password-store=basic',
    // console messages on standard error, where the probe's reports are read
    '--enable-logging=stderr',
    // Chromium's sandbox refuses to run as root
    ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
    ...(trustSpki ? [`--ignore-certificate-errors-spki-list=${trustSpki}`] : []),
  ];
  run.start(chromiumPath, args, {});
}
