import { Journal } from '../journal-records';
import { isNotLockedByAnyoneOrLockedByMe } from './lock-rule';

/**
 * The steps a press of the journal screen is made of. Each one that can fail tells the user
 * itself and resolves to its outcome, so that the sequence only decides what comes next.
 */
export interface LockSteps {
  /** The journal as the service has it now; undefined when it could not be read. */
  freshJournal(): Promise<Journal | undefined>;
  /** The signed-in user's id, undefined while it is not known. */
  me(): number | undefined;
  /** Asks whether to take over the lock another participant holds; only true is a yes. */
  askTakeOver(journal: Journal): Promise<boolean | undefined>;
  /** Sends the lock request; resolves to whether the service granted it. */
  lock(journalId: number): Promise<boolean>;
  /** Gives the lock back; resolves to whether the service took it. */
  unlock(journalId: number): Promise<boolean>;
}

/**
 * How a press that needs write access ended:
 * - `unread`: the journal could not be read; nothing was sent.
 * - `writable`: nobody else holds the lock, so the user may write; no lock request was sent.
 * - `declined`: another participant holds it and it was not taken over (the user said no,
 *   closed the dialog, or the holder could not be read).
 * - `granted`: the lock request was sent and the service granted it.
 * - `refused`: the lock request was sent and the service refused it.
 */
export type WriteAccess = 'unread' | 'writable' | 'declined' | 'granted' | 'refused';

/** How a release ended; `held-by-other`: the fresh read shows that someone else holds the lock now. */
export type Release = 'unread' | 'held-by-other' | 'released' | 'refused';

export interface WriteAccessPress {
  /** The journal whose lock is asked for: the one the press is about. The journal as read when not given. */
  journalId?: number;
  /** Sends the lock request also when the user may write already (the lock button asks for it in any case). */
  lockWhenWritable?: boolean;
  /** Runs once the user has agreed to a take-over, before the lock request is answered. */
  onTakeOver?(): void;
}

/**
 * The journal's lock sequence: every decision is made on a fresh read of the journal, by the
 * lock rule (the user may write when nobody or the user holds the lock); a lock that another
 * participant holds is taken over only after the user has agreed. The service decides between
 * participants who act at the same time; the next read shows its outcome.
 */
export class LockSequence {
  constructor(private readonly steps: LockSteps) {}

  /** Makes sure the user may write, taking the lock over if they agree. */
  async gainWriteAccess(press: WriteAccessPress = {}): Promise<WriteAccess> {
    const journal = await this.steps.freshJournal();
    if (!journal) return 'unread';
    const journalId = press.journalId ?? journal.id;
    if (this.mayWrite(journal)) {
      if (!press.lockWhenWritable) return 'writable';
    } else {
      if ((await this.steps.askTakeOver(journal)) !== true) return 'declined';
      press.onTakeOver?.();
    }
    return (await this.steps.lock(journalId)) ? 'granted' : 'refused';
  }

  /** Gives the lock back, unless the fresh read shows that someone else has taken it meanwhile. */
  async release(journalId: number): Promise<Release> {
    const journal = await this.steps.freshJournal();
    if (!journal) return 'unread';
    if (!this.mayWrite(journal)) return 'held-by-other';
    return (await this.steps.unlock(journalId)) ? 'released' : 'refused';
  }

  private mayWrite(journal: Journal): boolean {
    return isNotLockedByAnyoneOrLockedByMe(journal, this.steps.me());
  }
}
