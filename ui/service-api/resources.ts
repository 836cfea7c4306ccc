import * as z from 'zod/mini';

import { readableList } from '../core/api/readable-list';

/**
 * The organisation's resources as the service's API hands them out, with the schemas that
 * check the answers. Only the fields listed are read; an answer may carry more. The
 * organisation list and the quick actions are core's (`core/organization/`).
 */

export interface Event {
  id: number;
  name: string;
  /** When the event began, as the service writes date and time; shown as "–" when unreadable. */
  startDate?: string | null;
}

/** One page of the event list. */
export interface EventPage {
  events: Event[];
  /** How many events match the filter across all pages; missing counts as 0. */
  totalEvents?: number | null;
}

/** Which events the paged list holds. */
export type EventFilter = 'open' | 'closed';

export interface EventSeverity {
  /** Rank; lists are sorted by it, ascending. */
  level: number;
  name: string;
  /** Badge background, #RRGGBB. */
  color: string;
  /** Short text in the badge's symbol section. */
  icon: string;
}

export interface UnitPosition {
  latitude: number;
  longitude: number;
}

export interface UnitStatus {
  id: number;
  name: string;
  /** #RRGGBB */
  color: string;
}

export interface Unit {
  id: number;
  name: string;
  /** Absent, null or 0: the unit has no category. */
  categoryID?: number | null;
  position: UnitPosition | null;
  status: UnitStatus | null;
  /** Free text; absent, null or "" when the unit has none. */
  description?: string | null;
  /** The unit's identifier in an outside system; absent, null or "" when it has none. */
  externalID?: string | null;
}

export interface UnitCategory {
  id: number;
  organizationID: number;
  name: string;
  description?: string | null;
}

/** A group of participants. */
export interface Label {
  name: string;
  /** Chip background, #RRGGBB. */
  color: string;
  /** The participants to whom the label applies now. */
  assignees: number[] | null;
  /**
   * The participants who may pause the label; null: it cannot be paused. Someone listed
   * here and not in `assignees` has paused it.
   */
  pauseableUsers: number[] | null;
}

/** The values of the labels request's `type` key. */
export const LabelType = {
  ALL: 'all',
  NORMAL: 'normal',
  SMART: 'smart',
} as const;
export type LabelType = (typeof LabelType)[keyof typeof LabelType];

/** Whom an alarm reaches. Only `units` is ever filled; the rest travel empty. */
export interface AlarmResources {
  allUsers: false;
  labels: [];
  scenarios: [];
  unitExternalIDs: [];
  users: [];
  /** The chosen units, in the order they were chosen; never empty. */
  units: number[];
}

/** An alarm from a template on the service, as a quick action sends it. */
export interface TemplateAlarm {
  alarmResourceTemplateID: number;
  organizationID: number;
}

/**
 * An alarm of chosen units. It joins an open event (`eventID`) or names a new one
 * (`eventName`), never both.
 */
export type ResourcesAlarm = {
  alarmResources: AlarmResources;
  message: string;
  organizationID: number;
  eventSeverityLevel?: number;
} & ({ eventID: number; eventName?: never } | { eventName: string; eventID?: never });

/** The body of the alarm request. */
export type Alarm = TemplateAlarm | ResourcesAlarm;

/** Answer of the unit list. */
export interface UnitList {
  units: Unit[];
}

/** Answer of the unit category list. */
export interface UnitCategoryList {
  unitCategories: UnitCategory[];
}

/** Answer of the label list. */
export interface LabelList {
  labels: Label[];
}

const id = z.int();

export const eventSchema: z.ZodMiniType<Event> = z.object({ id, name: z.string(), startDate: z.nullish(z.string()) });

export const eventListSchema: z.ZodMiniType<Event[]> = readableList(eventSchema, 'event');

export const eventPageSchema: z.ZodMiniType<EventPage> = z.object({
  events: readableList(eventSchema, 'event', { absentIsEmpty: true }),
  totalEvents: z.nullish(z.int()),
});

const eventSeveritySchema: z.ZodMiniType<EventSeverity> = z.object({
  level: z.int(),
  name: z.string(),
  color: z.string(),
  icon: z.string(),
});

export const eventSeverityListSchema: z.ZodMiniType<EventSeverity[]> = readableList(eventSeveritySchema, 'event severity');

const unitSchema: z.ZodMiniType<Unit> = z.object({
  id,
  name: z.string(),
  categoryID: z.nullish(id),
  position: z.nullable(z.object({ latitude: z.number(), longitude: z.number() })),
  status: z.nullable(z.object({ id, name: z.string(), color: z.string() })),
  description: z.nullish(z.string()),
  externalID: z.nullish(z.string()),
});

export const unitListSchema: z.ZodMiniType<UnitList> = z.object({
  units: readableList(unitSchema, 'unit', { absentIsEmpty: true }),
});

const unitCategorySchema: z.ZodMiniType<UnitCategory> = z.object({
  id,
  organizationID: id,
  name: z.string(),
  description: z.nullish(z.string()),
});

export const unitCategoryListSchema: z.ZodMiniType<UnitCategoryList> = z.object({
  unitCategories: readableList(unitCategorySchema, 'unit category', { absentIsEmpty: true }),
});

const labelSchema: z.ZodMiniType<Label> = z.object({
  name: z.string(),
  color: z.string(),
  assignees: z.nullable(z.array(id)),
  pauseableUsers: z.nullable(z.array(id)),
});

export const labelListSchema: z.ZodMiniType<LabelList> = z.object({
  labels: readableList(labelSchema, 'label', { absentIsEmpty: true }),
});
