import { InTurn } from './in-turn';

/** What the caller of a task got. */
const outcome = (call: Promise<unknown>) => call.then((value) => value, (error: Error) => `failed: ${error.message}`);

describe('InTurn', () => {
  it.each([
    { case: 'a task that fulfils late holds up the next one until it has', first: 'fulfils', got: 'first' },
    { case: 'a task that fails late: the failure reaches its caller alone, and the next one runs after it', first: 'fails', got: 'failed: refused' },
    { case: 'a task that throws at once holds up nothing', first: 'throws', got: 'failed: at once' },
  ])('$case', async ({ first, got }) => {
    const turns = new InTurn();
    const started: string[] = [];
    let end: () => void = () => undefined;
    const firstCall = turns.run(() => {
      started.push('first');
      if (first === 'throws') throw new Error('at once');
      return new Promise<string>((resolve, reject) => (end = () => (first === 'fails' ? reject(new Error('refused')) : resolve('first'))));
    });
    const secondCall = turns.run(async () => {
      started.push('second');
      return 'second';
    });

    await new Promise((resolve) => setTimeout(resolve));
    expect(started).toEqual(first === 'throws' ? ['first', 'second'] : ['first']);
    end();
    expect(await Promise.all([outcome(firstCall), outcome(secondCall)])).toEqual([got, 'second']);
    expect(started).toEqual(['first', 'second']);
  });

  it('runs a task handed in by a running task after those handed in before it', async () => {
    const turns = new InTurn();
    const log: string[] = [];
    let nested: Promise<unknown> = Promise.resolve();
    const first = turns.run(async () => {
      nested = turns.run(() => log.push('nested'));
      log.push('first');
    });
    const second = turns.run(() => log.push('second'));
    await Promise.all([first, second]);
    await nested;
    expect(log).toEqual(['first', 'second', 'nested']);
  });
});
