/** The first wait after a failure; each further failure doubles it. */
export const firstRetryDelayMs = 1_000;
/** The longest wait between two attempts. */
export const maxRetryDelayMs = 60_000;

/**
 * Tries a piece of work again after failures, with a wait that grows from one second to a
 * minute, and at once when the caller learns that the network or the user is back. At most
 * one attempt waits at a time.
 */
export class RetrySchedule {
  private delayMs = firstRetryDelayMs;
  private timer: ReturnType<typeof setTimeout> | undefined;

  /** `attempt` yields true when there is still something left to do. */
  constructor(private readonly attempt: () => Promise<boolean>) {}

  /** Whether an attempt is waiting for its turn. */
  get waiting(): boolean {
    return this.timer !== undefined;
  }

  /** The wait before the next attempt, for the log. */
  get nextDelayMs(): number {
    return this.delayMs;
  }

  /** The work has failed: it runs again after the current wait, which then grows. */
  failed(): void {
    if (this.timer !== undefined) return;
    const delay = this.delayMs;
    this.delayMs = Math.min(delay * 2, maxRetryDelayMs);
    this.timer = setTimeout(() => {
      this.timer = undefined;
      void this.run();
    }, delay);
  }

  /** The network or the window focus has come back: a waiting attempt runs now. */
  now(): void {
    if (this.timer === undefined) return;
    clearTimeout(this.timer);
    this.timer = undefined;
    void this.run();
  }

  /** The work is done or no longer wanted: nothing waits, and the next failure starts short again. */
  reset(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    this.delayMs = firstRetryDelayMs;
  }

  private async run(): Promise<void> {
    let left: boolean;
    try {
      left = await this.attempt();
    } catch (error) {
      console.error('A retried sign-in step failed:', error);
      left = true;
    }
    if (left) this.failed();
  }
}
