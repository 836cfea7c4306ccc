import { signal } from '@angular/core';

/**
 * One request at a time from one button: while a run is on its way, `running` is true and
 * further runs do nothing. For the requests the service cannot take back (an alarm reaches
 * people, a journal entry stays), so that a double click or a second Enter sends once.
 */
export class OneAtATime {
  private readonly active = signal(false);
  /** True from the press until the answer is in; the button shows it. */
  readonly running = this.active.asReadonly();

  /**
   * Runs `work` unless a run is on its way, and resolves when it has ended (with its failure,
   * if it fails). The refusal takes effect before `work` waits for anything, so that a second
   * press in the same turn of the event loop is refused as well.
   */
  async run(work: () => Promise<void>): Promise<void> {
    if (this.active()) return;
    this.active.set(true);
    try {
      await work();
    } finally {
      this.active.set(false);
    }
  }
}
