import { OneAtATime } from './one-at-a-time';

/** A request whose answer the test gives. */
function request() {
  let answer: (failure?: Error) => void = () => undefined;
  const work = vi.fn(
    () => new Promise<void>((resolve, reject) => (answer = (failure) => (failure ? reject(failure) : resolve()))),
  );
  return { work, answer: (failure?: Error) => answer(failure) };
}

describe('OneAtATime', () => {
  it.each([
    { case: 'a second press in the same turn', pause: async () => undefined },
    { case: 'a second press while the answer is awaited', pause: () => new Promise((resolve) => setTimeout(resolve)) },
  ])('refuses $case and runs again once the answer is in', async ({ pause }) => {
    const sending = new OneAtATime();
    const { work, answer } = request();

    const first = sending.run(work);
    await pause();
    const second = sending.run(work);
    await second;
    expect([work.mock.calls.length, sending.running()]).toEqual([1, true]);

    answer();
    await first;
    expect(sending.running()).toBe(false);
    const third = sending.run(work);
    expect([work.mock.calls.length, sending.running()]).toEqual([2, true]);
    answer();
    await third;
  });

  it('hands a failure to the one who pressed and is ready again', async () => {
    const sending = new OneAtATime();
    const { work, answer } = request();
    const first = sending.run(work);
    answer(new Error('down'));

    await expect(first).rejects.toThrow('down');
    expect(sending.running()).toBe(false);
    void sending.run(work);
    expect(work).toHaveBeenCalledTimes(2);
  });
});
