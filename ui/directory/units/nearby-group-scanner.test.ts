import { NearbyGroupScanner } from './nearby-group-scanner';
import { GroupScanRequest, scanGroups } from './nearby-groups';

/** Stands in for the engine's Worker, which jsdom has not: it keeps what it is sent and answers when told. */
class StandInWorker extends EventTarget {
  static refuseStart = false;
  static started: StandInWorker[] = [];
  readonly received: GroupScanRequest[] = [];
  terminated = false;

  constructor(
    readonly url: URL,
    readonly options: WorkerOptions,
  ) {
    super();
    if (StandInWorker.refuseStart) throw new DOMException('The operation is insecure.', 'SecurityError');
    StandInWorker.started.push(this);
  }

  postMessage(request: GroupScanRequest): void {
    this.received.push(structuredClone(request));
  }

  /** Answers what it received, the last scan first, as the worker's scan would. */
  answer(): void {
    for (const { id, coordinates } of [...this.received].reverse()) {
      this.dispatchEvent(new MessageEvent('message', { data: { id, groups: scanGroups(coordinates) } }));
    }
  }

  fail(): void {
    this.dispatchEvent(new Event('error'));
  }

  terminate(): void {
    this.terminated = true;
  }
}

// Three positions, the first two within metres of each other; two more that stand together.
const threePositions = Float64Array.from([6, 50, 6.00001, 50, 7, 51]);
const twoPositions = Float64Array.from([8, 52, 8, 52.00001]);
const groupsOf = (...scans: Promise<Int32Array>[]) => Promise.all(scans).then((all) => all.map((groups) => [...groups]));

describe('the grouping scanner', () => {
  let warn: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    StandInWorker.refuseStart = false;
    StandInWorker.started = [];
    warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    warn.mockRestore();
  });

  it('starts a module worker and hands each answer to the scan it belongs to', async () => {
    vi.stubGlobal('Worker', StandInWorker);
    const scanner = new NearbyGroupScanner();
    const scans = [scanner.scan(threePositions), scanner.scan(twoPositions)];
    const [worker] = StandInWorker.started;
    expect(worker!.options.type).toBe('module');
    expect(worker!.received.map((request) => [...request.coordinates])).toEqual([[...threePositions], [...twoPositions]]);

    worker!.answer();
    expect(await groupsOf(...scans)).toEqual([[0, 0, -1], [0, 0]]);
    expect(scanner.place).toBe('worker');
    expect(warn).not.toHaveBeenCalled();
  });

  it.each([
    { case: 'there are no workers', setUp: () => undefined, warned: false },
    {
      case: 'the page may not start the worker',
      setUp: () => {
        vi.stubGlobal('Worker', StandInWorker);
        StandInWorker.refuseStart = true;
      },
      warned: true,
    },
  ])('scans in the page when $case', async ({ setUp, warned }) => {
    setUp();
    const scanner = new NearbyGroupScanner();
    expect(scanner.place).toBe('page');
    expect(await groupsOf(scanner.scan(threePositions))).toEqual([[0, 0, -1]]);
    expect(warn).toHaveBeenCalledTimes(warned ? 1 : 0);
  });

  it.each([
    { case: 'the worker fails: the scans it was given and later ones', end: (scanner: NearbyGroupScanner, worker: StandInWorker) => worker.fail() },
    { case: 'the screen closes: a scan still waiting, and any later one', end: (scanner: NearbyGroupScanner) => scanner.stop() },
  ])('finishes in the page when $case', async ({ end }) => {
    vi.stubGlobal('Worker', StandInWorker);
    const scanner = new NearbyGroupScanner();
    const waiting = scanner.scan(threePositions);
    const [worker] = StandInWorker.started;
    end(scanner, worker!);

    expect(worker!.terminated).toBe(true);
    expect(scanner.place).toBe('page');
    expect(await groupsOf(waiting, scanner.scan(twoPositions))).toEqual([[0, 0, -1], [0, 0]]);
    expect(worker!.received).toHaveLength(1);
  });
});
