import * as z from 'zod/mini';

import { readableList } from '../api/readable-list';

/**
 * An organisation and its quick actions as the service's API hands them out, each with the
 * schema that checks the answer. Only the fields listed are read; an answer may carry more.
 * Quick actions come in snake_case, exactly as the service spells them.
 */

/** An element of the organisation list. */
export interface Organization {
  id: number;
  name: string;
}

/** What a quick action sets off. */
export type QuickActionResource = 'resource-template' | 'shared-resource-template' | 'tag';

/** A prepared alarm of an organisation. */
export interface QuickAction {
  id: number;
  name: string;
  /** Material Symbols ligature shown on the card. */
  icon: string;
  /** Card background, #RRGGBB. */
  color: string;
  /** Group of the card; "default" is the standard group. Absent or null: no group. */
  category?: string | null;
  /** Only quick actions with true are offered. */
  one_click: boolean;
  /**
   * One of `QuickActionResource`. Read as any text: a kind the user interface does not know
   * must not hide the organisation's other quick actions; setting it off counts as failed.
   */
  resource: string;
  /** For the two template kinds: the alarm resource template on the service. */
  resource_id: number;
  /** The organisation in which the alarm is set off. */
  organization_id: number;
}

const id = z.int();

const organizationSchema: z.ZodMiniType<Organization> = z.object({ id, name: z.string() });

export const organizationListSchema: z.ZodMiniType<Organization[]> = readableList(organizationSchema, 'organisation');

const quickActionSchema: z.ZodMiniType<QuickAction> = z.object({
  id,
  name: z.string(),
  icon: z.string(),
  color: z.string(),
  category: z.nullish(z.string()),
  one_click: z.boolean(),
  resource: z.string(),
  resource_id: id,
  organization_id: id,
});

/** Missing or null: the organisation offers none. */
export const quickActionListSchema: z.ZodMiniType<QuickAction[]> = readableList(quickActionSchema, 'quick action', {
  absentIsEmpty: true,
});
