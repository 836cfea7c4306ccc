import * as z from 'zod/mini';

import { readableList } from '../core/api/readable-list';

/**
 * The event journal as the service's API hands it out, with the schemas that check the
 * answers. Only the fields listed are read; an answer may carry more.
 */

/** An entry's author as the journal names it; all three texts may be empty. */
export interface JournalAuthor {
  name: string;
  surname: string;
  email: string;
}

export interface JournalCategory {
  id: number;
  name: string;
}

/** Category id of the entries the service writes itself. */
export const systemCategoryId = 0;

/** What the service writes as the text of its own entries. */
export type SystemEntryCode =
  | 'LOCK_GAINED'
  | 'LOCK_RELEASED'
  | 'CLOSED'
  | 'EVENT_ABORT'
  | 'SEVERITY_SET'
  | 'SEVERITY_CHANGED'
  | 'NAME_CHANGED';

/** The `timeCustom` of an entry whose author gave no time of their own. */
export const noCustomTime = '0001-01-01T00:00:00Z';

export interface JournalEntry {
  id: number;
  /** The participant's text, or a `SystemEntryCode` when the category is the system's. */
  text: string;
  category: JournalCategory;
  created: {
    /** Null or absent: the author is not known (a deleted participant, a change by the service). */
    user?: JournalAuthor | null;
    /** 0: no participant made the change (an abort through the API). */
    userId: number;
    /** When the service recorded the entry. */
    time?: string | null;
    /** The time the author gave; `noCustomTime` when none was given. */
    timeCustom?: string | null;
  };
}

export interface Journal {
  id: number;
  closed: boolean;
  /** Who holds the write lock; a missing or null record, or 0, means nobody. */
  locked?: { userId?: number | null } | null;
  /** In the order the service sends them, which is the order they are shown in. */
  entryList: { entries: JournalEntry[] };
}

export interface JournalCategoryList {
  categories: JournalCategory[];
}

/** The body of a new entry. */
export interface NewJournalEntry {
  journalId: number;
  categoryId: number;
  text: string;
  location: string;
  attachment: string;
  /** The author's time as an instant in UTC, YYYY-MM-DDTHH:mm:ss.sssZ. */
  customTime: string;
}

const id = z.int();

const categorySchema: z.ZodMiniType<JournalCategory> = z.object({ id, name: z.string() });

/** A missing text reads as empty, so that an author with gaps is shown rather than the entry lost. */
const textOrEmpty = z.pipe(
  z.nullish(z.string()),
  z.transform((text) => text ?? ''),
);

const authorSchema: z.ZodMiniType<JournalAuthor> = z.object({
  name: textOrEmpty,
  surname: textOrEmpty,
  email: textOrEmpty,
});

const entrySchema: z.ZodMiniType<JournalEntry> = z.object({
  id,
  text: z.string(),
  category: categorySchema,
  created: z.object({
    user: z.nullish(authorSchema),
    userId: id,
    time: z.nullish(z.string()),
    timeCustom: z.nullish(z.string()),
  }),
});

export const journalSchema: z.ZodMiniType<Journal> = z.object({
  id,
  closed: z.boolean(),
  locked: z.nullish(z.object({ userId: z.nullish(id) })),
  entryList: z.pipe(
    z.nullish(z.object({ entries: readableList(entrySchema, 'journal entry', { absentIsEmpty: true }) })),
    z.transform((list) => list ?? { entries: [] }),
  ),
});

export const journalCategoryListSchema: z.ZodMiniType<JournalCategoryList> = z.object({
  categories: readableList(categorySchema, 'journal category', { absentIsEmpty: true }),
});

/** Whom the write lock is held by; 0 when nobody holds it. */
export function lockHolderId(journal: Pick<Journal, 'locked'>): number {
  return journal.locked?.userId ?? 0;
}
