import { GroupScan, GroupScanAnswer, GroupScanRequest, scanGroups } from './nearby-groups';

/** Where the scans run: in the scanner's worker, or in the page when no worker can. */
export type ScanPlace = 'worker' | 'page';

interface WaitingScan {
  coordinates: Float64Array;
  resolve: (groups: Int32Array) => void;
}

/**
 * Runs the grouping scan of the units screen in a worker of its own, so that the page goes on
 * drawing frames while a large organisation's units are grouped. The worker starts with the
 * scanner, so that it is ready when the units arrive, and ends with `stop()`. Only numbers cross
 * over: the positions go as one typed array and the group numbers come back as one, which the
 * page takes over without copying; the points and their features are built in the page. The
 * units themselves or the finished features would not pay: for ten thousand units, copying
 * either across costs the page about as long as the whole computation does.
 *
 * Where no worker can run (no Worker in the environment, as in the unit tests; a worker script
 * the page may not start; one that fails to load or to scan), the scans run in the page, those
 * that were waiting for the worker too, and the console says so once.
 */
export class NearbyGroupScanner {
  private worker: Worker | null = null;
  private nextId = 0;
  private readonly waiting = new Map<number, WaitingScan>();

  constructor() {
    if (typeof Worker === 'undefined') return;
    try {
      this.worker = new Worker(new URL('./nearby-groups.worker', import.meta.url), { type: 'module', name: 'nearby-groups' });
    } catch (error) {
      console.warn('The units are grouped in the page: the worker could not start.', error);
      return;
    }
    this.worker.addEventListener('message', ({ data }: MessageEvent<GroupScanAnswer>) => this.answer(data));
    this.worker.addEventListener('error', () => this.giveUp('the worker failed'));
    this.worker.addEventListener('messageerror', () => this.giveUp('an answer of the worker could not be read'));
  }

  /** Where the next scan runs. */
  get place(): ScanPlace {
    return this.worker ? 'worker' : 'page';
  }

  readonly scan: GroupScan = (coordinates) => {
    if (!this.worker) return Promise.resolve(scanGroups(coordinates));
    const id = this.nextId++;
    const answered = new Promise<Int32Array>((resolve) => this.waiting.set(id, { coordinates, resolve }));
    // The positions are copied, not handed over: a scan that falls back to the page needs them.
    this.worker.postMessage({ id, coordinates } satisfies GroupScanRequest);
    return answered;
  };

  /** Ends the worker; scans still waiting for it finish in the page, later ones run there. */
  stop(): void {
    this.worker?.terminate();
    this.worker = null;
    this.scanWaitingInPage();
  }

  private answer({ id, groups }: GroupScanAnswer): void {
    this.waiting.get(id)?.resolve(groups);
    this.waiting.delete(id);
  }

  private giveUp(reason: string): void {
    console.warn(`The units are grouped in the page: ${reason}.`);
    this.stop();
  }

  private scanWaitingInPage(): void {
    for (const { coordinates, resolve } of this.waiting.values()) resolve(scanGroups(coordinates));
    this.waiting.clear();
  }
}
