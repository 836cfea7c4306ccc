import { z } from 'zod';

/**
 * How a record of the fixture reaches the client when it is not to look like the sandbox's
 * own records: the real service leaves fields out, sends null, or sends a record the client
 * cannot read at all. Paths are dotted ("created.user") into the record as the API sends it;
 * `set` gives a field a value (null included, objects created on the way), `omit` leaves it
 * out. The record in the store stays as it is; only its answer changes.
 */
export const asSentSchema = z
  .object({
    set: z.record(z.string(), z.unknown()).default({}),
    omit: z.array(z.string().min(1)).default([]),
  })
  .strict();

export type AsSent = z.infer<typeof asSentSchema>;

/** The record as the API sends it, changed as `asSent` says; without it, the record itself. */
export function sentAs<T extends object>(record: T, asSent: AsSent | undefined): T {
  if (!asSent) return record;
  const copy = structuredClone(record) as Record<string, unknown>;
  for (const [path, value] of Object.entries(asSent.set)) {
    const { parent, key } = walk(copy, path, true)!;
    parent[key] = structuredClone(value);
  }
  for (const path of asSent.omit) {
    const found = walk(copy, path, false);
    if (found) delete found.parent[found.key];
  }
  return copy as T;
}

function walk(record: Record<string, unknown>, path: string, create: boolean): { parent: Record<string, unknown>; key: string } | undefined {
  const keys = path.split('.');
  const key = keys.pop()!;
  let parent = record;
  for (const step of keys) {
    const next = parent[step];
    if (typeof next === 'object' && next !== null && !Array.isArray(next)) parent = next as Record<string, unknown>;
    else if (create) parent = parent[step] = {};
    else return undefined;
  }
  return { parent, key };
}
