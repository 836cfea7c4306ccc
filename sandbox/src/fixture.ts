import fs from 'node:fs/promises';
import { z } from 'zod';
import { asSentSchema } from './as-sent.ts';

/*
 * A fixture is the whole data set of the sandbox: organisations, accounts and their roles, and
 * every organisation resource. Records mirror what the API answers, plus the fields that tie them
 * to their organisation. Quick actions are written exactly as the API sends them (snake_case).
 */

const id = z.number().int().positive();
const colour = z.string().regex(/^#[0-9a-fA-F]{6}$/, 'a colour #RRGGBB');
const timestamp = z.string().refine((text) => !Number.isNaN(Date.parse(text)), 'an ISO 8601 timestamp');

const roleAccess = z.object({
  endpoints: z.array(z.string()).nullable().optional(),
  methods: z.array(z.string()),
});

const role = z.union([
  z.string(),
  z.object({ name: z.string(), role_access: z.array(roleAccess).nullable().optional() }),
]);

const position = z.object({ latitude: z.number().min(-90).max(90), longitude: z.number().min(-180).max(180) });
const unitStatus = z.object({ id: z.number().int(), name: z.string(), color: z.string() });

const entry = z.object({
  id,
  text: z.string(),
  categoryId: z.number().int().nonnegative(),
  /** 0 for a change without a participant; an id that names no user gives an entry without author. */
  userId: z.number().int().nonnegative(),
  time: timestamp,
  timeCustom: timestamp.optional(),
  location: z.string().default(''),
  attachment: z.string().default(''),
  asSent: asSentSchema.optional(),
});

export const fixtureSchema = z
  .object({
    organizations: z.array(z.object({ id, name: z.string(), asSent: asSentSchema.optional() })),
    roleTemplates: z.record(z.string(), z.array(roleAccess)).default({}),
    users: z.array(
      z.object({
        id,
        name: z.string(),
        surname: z.string(),
        email: z.string(),
        avatarURL: z.string().optional(),
        availableStatus: z.number().int().default(0),
        /** Present for the accounts that can sign in. */
        username: z.string().min(1).optional(),
        /** Shown on the sign-in page beside the account. */
        description: z.string().optional(),
        asSent: asSentSchema.optional(),
      }),
    ),
    memberships: z
      .array(
        z.object({
          userId: id,
          organizationId: id,
          roles: z.array(role),
          availableStatus: z.number().int().optional(),
        }),
      )
      .default([]),
    userSettings: z.array(z.object({ userId: id, settings: z.record(z.string(), z.unknown()) })).default([]),
    quickActions: z
      .array(
        z.object({
          id,
          name: z.string(),
          icon: z.string(),
          color: colour,
          category: z.string().nullable(),
          one_click: z.boolean(),
          resource: z.string(),
          resource_id: z.number().int(),
          organization_id: id,
          /**
           * Further organisations whose list offers the quick action (not part of the API's
           * record): it still sets its alarm off in `organization_id`.
           */
          offeredIn: z.array(id).default([]),
          asSent: asSentSchema.optional(),
        }),
      )
      .default([]),
    alarmTemplates: z
      .array(
        z.object({
          id,
          organizationId: id,
          name: z.string(),
          unitIds: z.array(id).default([]),
          /** When set, every alarm from the template opens a new event of this name. */
          eventName: z.string().optional(),
          /** Further organisations that may set the template off. */
          sharedWith: z.array(id).default([]),
        }),
      )
      .default([]),
    tags: z.array(z.object({ id, organizationId: id, name: z.string() })).default([]),
    severities: z
      .array(
        z.object({
          organizationId: id,
          level: z.number().int(),
          name: z.string(),
          color: colour,
          icon: z.string(),
          asSent: asSentSchema.optional(),
        }),
      )
      .default([]),
    unitCategories: z
      .array(z.object({ id, organizationId: id, name: z.string(), description: z.string().default(''), asSent: asSentSchema.optional() }))
      .default([]),
    units: z
      .array(
        z.object({
          id,
          organizationId: id,
          name: z.string(),
          categoryID: z.number().int().nullable().optional(),
          position: position.nullable().default(null),
          status: unitStatus.nullable().default(null),
          description: z.string().default(''),
          externalID: z.string().default(''),
          asSent: asSentSchema.optional(),
        }),
      )
      .default([]),
    events: z
      .array(
        z.object({
          id,
          organizationId: id,
          name: z.string(),
          startDate: timestamp,
          endDate: timestamp.nullable().default(null),
          closed: z.boolean().default(false),
          severityLevel: z.number().int().nullable().default(null),
          asSent: asSentSchema.optional(),
        }),
      )
      .default([]),
    labels: z
      .array(
        z.object({
          id,
          organizationId: id,
          name: z.string(),
          color: colour,
          type: z.enum(['normal', 'smart']).default('normal'),
          assignees: z.array(id).nullable(),
          pauseableUsers: z.array(id).nullable(),
          asSent: asSentSchema.optional(),
        }),
      )
      .default([]),
    journalCategories: z
      .array(z.object({ id: z.number().int().nonnegative(), organizationId: id, name: z.string(), asSent: asSentSchema.optional() }))
      .default([]),
    journals: z
      .array(
        z.object({
          id,
          eventId: id,
          closed: z.boolean().optional(),
          lockedUserId: z.number().int().nonnegative().default(0),
          entries: z.array(entry).default([]),
          asSent: asSentSchema.optional(),
        }),
      )
      .default([]),
  })
  .strict();

export type Fixture = z.infer<typeof fixtureSchema>;
export type FixtureInput = z.input<typeof fixtureSchema>;
export type RoleAccess = z.infer<typeof roleAccess>;

export class FixtureError extends Error {}

function duplicates<T>(items: T[], key: (item: T) => string | number): (string | number)[] {
  const seen = new Set<string | number>();
  const twice = new Set<string | number>();
  for (const item of items) {
    const k = key(item);
    if (seen.has(k)) twice.add(k);
    seen.add(k);
  }
  return [...twice];
}

/** Checks that every reference in the fixture names a record that exists. */
function checkReferences(f: Fixture): string[] {
  const problems: string[] = [];
  const unique = <T>(what: string, items: T[], key: (item: T) => string | number) => {
    for (const d of duplicates(items, key)) problems.push(`${what}: ${d} occurs twice`);
  };
  unique('organizations', f.organizations, (o) => o.id);
  unique('users', f.users, (u) => u.id);
  unique('usernames', f.users.filter((u) => u.username), (u) => u.username!.toLowerCase());
  unique('memberships', f.memberships, (m) => `${m.userId}/${m.organizationId}`);
  unique('userSettings', f.userSettings, (s) => s.userId);
  unique('quickActions', f.quickActions, (q) => q.id);
  unique('alarmTemplates', f.alarmTemplates, (t) => t.id);
  unique('tags', f.tags, (t) => t.id);
  unique('severities', f.severities, (s) => `${s.organizationId}/${s.level}`);
  unique('unitCategories', f.unitCategories, (c) => c.id);
  unique('units', f.units, (u) => u.id);
  unique('events', f.events, (e) => e.id);
  unique('labels', f.labels, (l) => l.id);
  unique('journalCategories', f.journalCategories, (c) => `${c.organizationId}/${c.id}`);
  unique('journals', f.journals, (j) => j.id);
  unique('journals by event', f.journals, (j) => j.eventId);
  unique('journal entries', f.journals.flatMap((j) => j.entries), (e) => e.id);

  const orgs = new Set(f.organizations.map((o) => o.id));
  const users = new Set(f.users.map((u) => u.id));
  const org = (where: string, value: number) => {
    if (!orgs.has(value)) problems.push(`${where}: organisation ${value} does not exist`);
  };
  const user = (where: string, value: number) => {
    if (!users.has(value)) problems.push(`${where}: user ${value} does not exist`);
  };

  for (const m of f.memberships) {
    user('memberships', m.userId);
    org('memberships', m.organizationId);
    for (const r of m.roles) {
      if (typeof r === 'string' && !(r in f.roleTemplates)) problems.push(`memberships: role template "${r}" does not exist`);
    }
  }
  for (const s of f.userSettings) user('userSettings', s.userId);
  for (const q of f.quickActions) {
    org(`quick action ${q.id}`, q.organization_id);
    q.offeredIn.forEach((o) => org(`quick action ${q.id}`, o));
  }
  for (const t of f.alarmTemplates) {
    org(`alarm template ${t.id}`, t.organizationId);
    t.sharedWith.forEach((o) => org(`alarm template ${t.id}`, o));
  }
  for (const t of f.tags) org(`tag ${t.id}`, t.organizationId);
  for (const s of f.severities) org(`severity ${s.level}`, s.organizationId);
  for (const c of f.unitCategories) org(`unit category ${c.id}`, c.organizationId);
  const units = new Map(f.units.map((u) => [u.id, u]));
  for (const u of f.units) org(`unit ${u.id}`, u.organizationId);
  for (const t of f.alarmTemplates) {
    for (const u of t.unitIds) {
      if (units.get(u)?.organizationId !== t.organizationId) problems.push(`alarm template ${t.id}: unit ${u} is not a unit of its organisation`);
    }
  }
  const events = new Map(f.events.map((e) => [e.id, e]));
  for (const e of f.events) {
    org(`event ${e.id}`, e.organizationId);
    if (e.severityLevel !== null && !f.severities.some((s) => s.organizationId === e.organizationId && s.level === e.severityLevel)) {
      problems.push(`event ${e.id}: severity ${e.severityLevel} does not exist in its organisation`);
    }
  }
  for (const l of f.labels) {
    org(`label ${l.id}`, l.organizationId);
    [...(l.assignees ?? []), ...(l.pauseableUsers ?? [])].forEach((u) => user(`label ${l.id}`, u));
  }
  for (const c of f.journalCategories) org(`journal category ${c.id}`, c.organizationId);
  for (const j of f.journals) {
    const event = events.get(j.eventId);
    if (!event) {
      problems.push(`journal ${j.id}: event ${j.eventId} does not exist`);
      continue;
    }
    if (j.lockedUserId !== 0) user(`journal ${j.id} lock`, j.lockedUserId);
    for (const e of j.entries) {
      if (e.categoryId !== 0 && !f.journalCategories.some((c) => c.organizationId === event.organizationId && c.id === e.categoryId)) {
        problems.push(`journal ${j.id} entry ${e.id}: category ${e.categoryId} does not exist in the event's organisation`);
      }
    }
  }
  return problems;
}

/** Validates a fixture given as a parsed JSON value. */
export function parseFixture(value: unknown, source = 'fixture'): Fixture {
  const result = fixtureSchema.safeParse(value);
  if (!result.success) {
    const details = result.error.issues.map((i) => `${i.path.join('.') || '(root)'}: ${i.message}`).join('; ');
    throw new FixtureError(`${source} is not a valid fixture: ${details}`);
  }
  const problems = checkReferences(result.data);
  if (problems.length > 0) throw new FixtureError(`${source} is not a valid fixture: ${problems.join('; ')}`);
  return result.data;
}

export async function readFixtureFile(file: string): Promise<Fixture> {
  let value: unknown;
  try {
    value = JSON.parse(await fs.readFile(file, 'utf8'));
  } catch (error) {
    throw new FixtureError(`cannot read fixture ${file}: ${(error as Error).message}`);
  }
  return parseFixture(value, file);
}
