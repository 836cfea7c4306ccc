// The processes of one benchmark candidate: the candidate's process, everything it started
// (its parent chain in /proc), and everything that carries the run's marker in its
// environment (helpers that a browser detaches from its own tree). Their proportional set
// size (PSS) sums to the candidate's share of the machine's memory.
import fs from 'node:fs/promises';

async function processIds() {
  return (await fs.readdir('/proc')).filter((entry) => /^\d+$/.test(entry)).map(Number);
}

async function parentOf(pid) {
  const stat = await fs.readFile(`/proc/${pid}/stat`, 'utf8');
  return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
}

async function carriesMarker(pid, marker) {
  const environment = await fs.readFile(`/proc/${pid}/environ`, 'latin1');
  return environment.split('\0').includes(marker);
}

/** The candidate's processes: `rootPid`, its descendants, and those whose environment holds `marker`. */
export async function processTree(rootPid, marker) {
  const parents = new Map();
  const marked = new Set();
  await Promise.all(
    (await processIds()).map(async (pid) => {
      try {
        parents.set(pid, await parentOf(pid));
        if (marker && (await carriesMarker(pid, marker))) marked.add(pid);
      } catch {
        // ended meanwhile, or not ours to read
      }
    }),
  );
  const tree = new Set([rootPid, ...marked]);
  let grown = true;
  while (grown) {
    grown = false;
    for (const [pid, parent] of parents) {
      if (!tree.has(pid) && tree.has(parent)) {
        tree.add(pid);
        grown = true;
      }
    }
  }
  return [...tree].filter((pid) => parents.has(pid));
}

async function describe(pid) {
  const [rollup, status] = await Promise.all([
    fs.readFile(`/proc/${pid}/smaps_rollup`, 'utf8'),
    fs.readFile(`/proc/${pid}/status`, 'utf8'),
  ]);
  return {
    pid,
    name: status.match(/^Name:\s+(.*)$/m)?.[1] ?? '?',
    pssKiB: Number(rollup.match(/^Pss:\s+(\d+)/m)?.[1] ?? 0),
  };
}

/** PSS of every process of the tree, and their sum in KiB. */
export async function treeMemory(rootPid, marker) {
  const processes = (
    await Promise.all((await processTree(rootPid, marker)).map((pid) => describe(pid).catch(() => null)))
  ).filter(Boolean);
  return { processes, pssKiB: processes.reduce((sum, process) => sum + process.pssKiB, 0) };
}

const isGone = async (pid) => {
  const stat = await fs.readFile(`/proc/${pid}/stat`, 'utf8').catch(() => null);
  return stat === null || /\) Z /.test(stat);
};

/**
 * Ends the candidate: SIGTERM to its own process, then, after `graceMs`, SIGKILL to whatever
 * of its tree is still there. Resolves once all of them have ended or after `timeoutMs`.
 */
export async function endTree(rootPid, marker, { graceMs = 3000, timeoutMs = 10000 } = {}) {
  const members = await processTree(rootPid, marker);
  const signal = (pid, name) => {
    try {
      process.kill(pid, name);
    } catch {
      // already gone
    }
  };
  signal(rootPid, 'SIGTERM');
  const started = Date.now();
  let killed = false;
  while (Date.now() - started < timeoutMs) {
    const remaining = (await Promise.all(members.map(async (pid) => ((await isGone(pid)) ? null : pid)))).filter(Boolean);
    if (remaining.length === 0) return;
    if (!killed && Date.now() - started > graceMs) {
      remaining.forEach((pid) => signal(pid, 'SIGKILL'));
      killed = true;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
