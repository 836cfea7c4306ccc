import { Journal } from '../journal-records';
import { LockSequence, LockSteps, WriteAccessPress } from './lock-sequence';

const me = 1;
const other = 20;

interface Service {
  /** Who holds the lock as the fresh read finds it; null when the journal cannot be read. */
  holder: number | null;
  /** What the take-over question resolves to: the dialog's answer, or undefined when the holder could not be read. */
  answer?: boolean;
  lockGranted?: boolean;
  unlockTaken?: boolean;
}

/** The steps, each writing what it did into `log` in the order it happened. */
function sequence({ holder, answer, lockGranted = true, unlockTaken = true }: Service) {
  const log: string[] = [];
  const steps: LockSteps = {
    freshJournal: async () => {
      log.push('read');
      return holder === null ? undefined : ({ id: 9, closed: false, locked: { userId: holder }, entryList: { entries: [] } } satisfies Journal);
    },
    me: () => me,
    askTakeOver: async (journal) => {
      log.push(`ask ${journal.locked?.userId}`);
      return answer;
    },
    lock: async (journalId) => {
      log.push(`lock ${journalId}`);
      return lockGranted;
    },
    unlock: async (journalId) => {
      log.push(`unlock ${journalId}`);
      return unlockTaken;
    },
  };
  return { locks: new LockSequence(steps), log };
}

describe('gaining write access', () => {
  it.each<Service & { case: string; press?: WriteAccessPress; outcome: string; log: string[] }>([
    { case: 'a free lock: may write, nothing sent', holder: 0, outcome: 'writable', log: ['read'] },
    { case: 'my own lock: may write, nothing sent', holder: me, outcome: 'writable', log: ['read'] },
    { case: 'the lock button on a free lock: taken without asking', holder: 0, press: { lockWhenWritable: true }, outcome: 'granted', log: ['read', 'lock 9'] },
    { case: 'the lock button on my own lock: asked for again without asking', holder: me, press: { lockWhenWritable: true }, outcome: 'granted', log: ['read', 'lock 9'] },
    { case: 'the lock button on a free lock, refused', holder: 0, press: { lockWhenWritable: true }, lockGranted: false, outcome: 'refused', log: ['read', 'lock 9'] },
    { case: 'another holder, cancelled: left alone', holder: other, answer: false, outcome: 'declined', log: ['read', 'ask 20'] },
    { case: 'another holder, dialog dismissed: left alone', holder: other, answer: undefined, outcome: 'declined', log: ['read', 'ask 20'] },
    { case: 'another holder who cannot be read: the question ends unanswered, nothing sent', holder: other, answer: undefined, press: { lockWhenWritable: true }, outcome: 'declined', log: ['read', 'ask 20'] },
    { case: 'another holder, confirmed: taken over once agreed', holder: other, answer: true, outcome: 'granted', log: ['read', 'ask 20', 'agreed', 'lock 9'] },
    { case: 'another holder, confirmed, lock refused', holder: other, answer: true, lockGranted: false, outcome: 'refused', log: ['read', 'ask 20', 'agreed', 'lock 9'] },
    { case: 'the lock request names the journal of the press', holder: other, answer: true, press: { journalId: 5 }, outcome: 'granted', log: ['read', 'ask 20', 'agreed', 'lock 5'] },
    { case: 'the journal unreadable: nothing asked or sent', holder: null, answer: true, press: { lockWhenWritable: true }, outcome: 'unread', log: ['read'] },
  ])('$case', async ({ press = {}, outcome, log: expected, ...service }) => {
    const { locks, log } = sequence(service);
    const access = await locks.gainWriteAccess({ ...press, onTakeOver: () => log.push('agreed') });
    expect({ access, log }).toEqual({ access: outcome, log: expected });
  });
});

describe('releasing the lock', () => {
  it.each<Service & { case: string; outcome: string; log: string[] }>([
    { case: 'still mine: given back', holder: me, outcome: 'released', log: ['read', 'unlock 9'] },
    { case: 'nobody holds it: given back all the same', holder: 0, outcome: 'released', log: ['read', 'unlock 9'] },
    { case: 'taken by another participant since the last read: kept', holder: other, outcome: 'held-by-other', log: ['read'] },
    { case: 'refused by the service', holder: me, unlockTaken: false, outcome: 'refused', log: ['read', 'unlock 9'] },
    { case: 'the journal unreadable: nothing sent', holder: null, outcome: 'unread', log: ['read'] },
  ])('$case', async ({ outcome, log: expected, ...service }) => {
    const { locks, log } = sequence(service);
    const release = await locks.release(9);
    expect({ release, log }).toEqual({ release: outcome, log: expected });
  });
});
