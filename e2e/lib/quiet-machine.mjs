// Waits, bounded, until the machine is quiet enough to time a start: the share of idle CPU
// time over a short sample, read from /proc/stat.
import fs from 'node:fs/promises';
import os from 'node:os';
import { setTimeout as sleep } from 'node:timers/promises';

async function cpuTimes() {
  const [line] = (await fs.readFile('/proc/stat', 'utf8')).split('\n');
  const fields = line.trim().split(/\s+/).slice(1).map(Number);
  const idle = fields[3] + (fields[4] ?? 0); // idle and iowait
  return { idle, total: fields.reduce((sum, value) => sum + value, 0) };
}

/** The share (0..1) of CPU time spent idle during `sampleMs`. */
export async function idleShare(sampleMs = 500) {
  const before = await cpuTimes();
  await sleep(sampleMs);
  const after = await cpuTimes();
  const total = after.total - before.total;
  return total > 0 ? (after.idle - before.idle) / total : 1;
}

/**
 * A gate that lets a run start once the CPUs were at least `minIdle` idle over one sample.
 * Each wait ends after `maxWaitMs`; all waits together after `budgetMs`, after which runs
 * start at once. Counts the runs that had to start on a busy machine.
 */
export class QuietMachineGate {
  constructor({ minIdle = 0.85, maxWaitMs = 30_000, budgetMs = 180_000 } = {}) {
    Object.assign(this, { minIdle, maxWaitMs, budgetMs });
    this.waitedMs = 0;
    this.busyStarts = 0;
    this.lowestIdle = 1;
  }

  async pass() {
    const started = Date.now();
    const deadline = started + Math.min(this.maxWaitMs, Math.max(0, this.budgetMs - this.waitedMs));
    let idle = await idleShare();
    while (idle < this.minIdle && Date.now() < deadline) idle = await idleShare(1000);
    this.waitedMs += Date.now() - started;
    if (idle < this.minIdle) this.busyStarts += 1;
    this.lowestIdle = Math.min(this.lowestIdle, idle);
    return idle;
  }

  summary() {
    const [load1] = os.loadavg();
    return {
      minIdle: this.minIdle,
      busyStarts: this.busyStarts,
      waitedS: Math.round(this.waitedMs / 1000),
      lowestIdle: this.lowestIdle,
      load1,
    };
  }
}
