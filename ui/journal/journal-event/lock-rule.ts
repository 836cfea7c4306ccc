import { Journal, lockHolderId } from '../journal-records';

/**
 * Whether the user may write into the journal as last read: nobody holds its lock, or the
 * user does. Without a read journal nothing can be decided, so the answer is no.
 */
export function isNotLockedByAnyoneOrLockedByMe(journal: Pick<Journal, 'locked'> | undefined, myId: number | undefined): boolean {
  if (!journal) return false;
  const holder = lockHolderId(journal);
  return holder === 0 || holder === myId;
}
