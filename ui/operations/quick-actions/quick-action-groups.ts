import { QuickAction } from '../../core/organization/organization';

/** The category of the standard group, shown first under the title "Standard". */
export const defaultCategory = 'default';

/** A group's category; null for quick actions without one (absent or null in the answer). */
export type Category = string | null;

/**
 * What the screen shows of an organisation's quick actions. An empty answer gives an empty
 * record with neither member.
 */
export interface QuickActionGroups {
  /** The group "default", in the order of the answer. */
  defaultQuickActions?: QuickAction[];
  /** Every other group, each in the order of the answer, the map in the order the categories first occur. */
  nonDefaultQuickActionsGrouped?: Map<Category, QuickAction[]>;
}

/** One panel of the accordion. */
export interface Panel {
  /** Tells the panels apart across reads. */
  id: string;
  title: string;
  quickActions: QuickAction[];
  /** Whether the panel is open when it first appears. */
  startsOpen: boolean;
  /** The one disabled panel that says that nothing is offered. */
  empty: boolean;
}

/** The title of the panel that stands when no quick action is offered. */
export const nothingOfferedTitle = 'Keine Quick-Actions vorhanden';

/** The quick actions that may be set off with one click, grouped by category in order of first occurrence. */
export function allQuickActionsGrouped(quickActions: readonly QuickAction[]): Map<Category, QuickAction[]> {
  const groups = new Map<Category, QuickAction[]>();
  for (const quickAction of quickActions) {
    if (!quickAction.one_click) continue;
    const category = quickAction.category ?? null;
    const group = groups.get(category);
    if (group) group.push(quickAction);
    else groups.set(category, [quickAction]);
  }
  return groups;
}

/** The group "default", or an empty list. */
export function defaultQuickActions(groups: ReadonlyMap<Category, QuickAction[]>): QuickAction[] {
  return groups.get(defaultCategory) ?? [];
}

/** The same groups without "default". */
export function nonDefaultQuickActionsGrouped(groups: ReadonlyMap<Category, QuickAction[]>): Map<Category, QuickAction[]> {
  const others = new Map(groups);
  others.delete(defaultCategory);
  return others;
}

/** The query's result for an answer of the service; a missing or empty answer gives the empty record. */
export function groupQuickActions(answer: readonly QuickAction[] | null | undefined): QuickActionGroups {
  if (!answer || answer.length === 0) return {};
  const groups = allQuickActionsGrouped(answer);
  return { defaultQuickActions: defaultQuickActions(groups), nonDefaultQuickActionsGrouped: nonDefaultQuickActionsGrouped(groups) };
}

/**
 * The accordion's panels, top to bottom: "Standard" (open only when it is the one group), or
 * the disabled panel "Keine Quick-Actions vorhanden" when nothing is offered at all; then one
 * closed panel per other category in ascending order of character codes (so upper-case letters
 * before lower-case ones, not the German collation of names), the group without a category
 * last with an empty title.
 */
export function accordionPanels(groups: QuickActionGroups): Panel[] {
  const standard = groups.defaultQuickActions ?? [];
  const others = [...(groups.nonDefaultQuickActionsGrouped ?? new Map<Category, QuickAction[]>())].sort(([a], [b]) =>
    compareCategories(a, b),
  );
  const panels: Panel[] = [];
  if (standard.length > 0) {
    panels.push({ id: 'standard', title: 'Standard', quickActions: standard, startsOpen: others.length === 0, empty: false });
  } else if (others.length === 0) {
    panels.push({ id: 'nothing-offered', title: nothingOfferedTitle, quickActions: [], startsOpen: false, empty: true });
  }
  for (const [category, quickActions] of others) {
    panels.push({ id: `category:${category ?? ''}:${category === null}`, title: category ?? '', quickActions, startsOpen: false, empty: false });
  }
  return panels;
}

function compareCategories(a: Category, b: Category): number {
  if (a === b) return 0;
  if (a === null) return 1;
  if (b === null) return -1;
  return a < b ? -1 : 1;
}
