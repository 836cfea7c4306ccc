import { SingleFlight } from './single-flight';

/** Work whose runs the test ends, one after the other. */
function work() {
  const ends: ((outcome: string | Error) => void)[] = [];
  const start = vi.fn(
    () => new Promise<string>((resolve, reject) => ends.push((outcome) => (outcome instanceof Error ? reject(outcome) : resolve(outcome)))),
  );
  return { start, end: (run: number, outcome: string | Error) => ends[run]!(outcome) };
}

/** What each of the calls got, once all have settled. */
const outcomes = (calls: Promise<string>[]) =>
  Promise.all(calls.map((call) => call.then((outcome) => outcome, (error: Error) => `failed: ${error.message}`)));

describe('SingleFlight', () => {
  it.each([
    { case: 'calls while a run is on its way share it', first: 'a', second: 'a', runs: 1 },
    { case: 'a failure reaches every caller that waits for it', first: new Error('down'), second: 'failed: down', runs: 1 },
  ])('$case', async ({ first, second, runs }) => {
    const { start, end } = work();
    const flight = new SingleFlight<string>();
    const calls = [flight.run(start), flight.run(start)];
    end(0, first);
    expect(await outcomes(calls)).toEqual([second, second]);
    expect(start).toHaveBeenCalledTimes(runs);
  });

  it.each([
    { case: 'an outcome: the next call starts a new run', first: 'a', keep: false, forget: false, later: ['b', 'b'], runs: 2 },
    { case: 'a failure: the next call starts a new run', first: new Error('down'), keep: true, forget: false, later: ['b', 'b'], runs: 2 },
    { case: 'a kept outcome: later calls get it without a run', first: 'a', keep: true, forget: false, later: ['a', 'a'], runs: 1 },
    { case: 'a kept outcome, forgotten: the next call starts a new run', first: 'a', keep: true, forget: true, later: ['b', 'b'], runs: 2 },
  ])('after $case', async ({ first, keep, forget, later, runs }) => {
    const { start, end } = work();
    const flight = new SingleFlight<string>({ keep: (outcome) => keep && outcome === 'a' });
    const firstCall = flight.run(start);
    end(0, first);
    await outcomes([firstCall]);
    if (forget) flight.forget();

    const calls = [flight.run(start), flight.run(start)];
    if (runs === 2) end(1, 'b');
    expect(await outcomes(calls)).toEqual(later);
    expect(start).toHaveBeenCalledTimes(runs);
  });

  it('starts a new run after forget() while one is on its way, and the old one ending leaves the new one in place', async () => {
    const { start, end } = work();
    const flight = new SingleFlight<string>();
    const old = flight.run(start);
    flight.forget();
    const renewed = flight.run(start);
    end(0, 'old');
    expect(await old).toBe('old');

    const joining = flight.run(start);
    end(1, 'new');
    expect(await outcomes([renewed, joining])).toEqual(['new', 'new']);
    expect(start).toHaveBeenCalledTimes(2);
  });

  it('starts the work within the call, and turns a work that throws into a failed run', async () => {
    const flight = new SingleFlight<string>();
    const throwing = vi.fn((): Promise<string> => {
      throw new Error('at once');
    });
    const call = flight.run(throwing);
    expect(throwing).toHaveBeenCalledOnce();
    await expect(call).rejects.toThrow('at once');
    await expect(flight.run(async () => 'again')).resolves.toBe('again');
  });
});
