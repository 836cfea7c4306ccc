/**
 * Runs tasks one after the other in the order they were handed in: each starts once every
 * task before it has ended, fulfilled or failed, and its caller gets its outcome or its
 * failure. For calls that the other side may otherwise answer in any order, so that a read
 * sees the writes handed in before it.
 */
export class InTurn {
  private last: Promise<unknown> = Promise.resolve();

  run<T>(task: () => T | PromiseLike<T>): Promise<T> {
    const result = this.last.then(task);
    // A failure is its caller's; the tasks after it run all the same.
    this.last = result.catch(() => undefined);
    return result;
  }
}
