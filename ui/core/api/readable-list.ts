import * as z from 'zod/mini';

/** What was already said about left-out records, so that a list read every few seconds says it once. */
const reported = new Set<string>();
const reportedAtMost = 500;
/** The request whose answer is being checked, for the log; set around each check. */
let answerOf: string | undefined;

/** Runs `check` (a synchronous parse) so that what it leaves out is logged as part of `request`'s answer. */
export function checkingAnswerOf<T>(request: string, check: () => T): T {
  const outer = answerOf;
  answerOf = request;
  try {
    return check();
  } finally {
    answerOf = outer;
  }
}

/**
 * A list of records of which each is checked on its own: a record that does not have the
 * shape of `item` is left out and logged once, naming `what` it is, and the others are kept
 * in their order. One odd record of the service thus never costs the whole list. With
 * `absentIsEmpty`, a list that is missing or null reads as empty.
 */
export function readableList<T>(
  item: z.ZodMiniType<T>,
  what: string,
  options: { absentIsEmpty?: boolean } = {},
): z.ZodMiniType<T[]> {
  const records = z.array(z.unknown());
  if (!options.absentIsEmpty) return z.pipe(records, z.transform((list: unknown[]) => keepReadable(list, item, what)));
  return z.pipe(
    z.nullish(records),
    z.transform((list: unknown[] | null | undefined) => keepReadable(list ?? [], item, what)),
  );
}

function keepReadable<T>(records: unknown[], item: z.ZodMiniType<T>, what: string): T[] {
  const kept: T[] = [];
  records.forEach((record, index) => {
    const result = item.safeParse(record);
    if (result.success) kept.push(result.data);
    else {
      const answer = answerOf ? `the answer to ${answerOf}` : 'an answer';
      reportOnce(`Left out ${what} ${recordName(record, index)} of ${answer}: ${z.prettifyError(result.error)}`);
    }
  });
  return kept;
}

/** The record's id when it has a readable one, else its place; never its contents, which may name people. */
function recordName(record: unknown, index: number): string {
  const id = typeof record === 'object' && record !== null ? (record as { id?: unknown }).id : undefined;
  return typeof id === 'number' || (typeof id === 'string' && id.length <= 40) ? `${JSON.stringify(id)}` : `at ${index}`;
}

function reportOnce(message: string): void {
  if (reported.has(message)) return;
  if (reported.size >= reportedAtMost) reported.clear();
  reported.add(message);
  console.warn(message);
}
