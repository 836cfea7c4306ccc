import { Unit, UnitCategory } from '../../service-api/resources';

/** The units of one category, as the alarm screen offers them. */
export interface UnitGroup {
  category: UnitCategory;
  units: Unit[];
}

/** The id of the stand-in category that holds the units without one; it has no heading. */
export const uncategorisedId = -1;

const germanNames = new Intl.Collator('de');

/**
 * The organisation's units by category: first the units without a category under a stand-in
 * category, then each category of the answer in the answer's order, every group sorted by name
 * in German collation. A category without units still has its group, so its heading shows. A
 * unit whose category is not in the answer belongs to no group: it cannot be placed, so it is
 * not offered.
 */
export function groupUnits(units: readonly Unit[], categories: readonly UnitCategory[], organizationId: number): UnitGroup[] {
  const uncategorised: UnitCategory = { id: uncategorisedId, organizationID: organizationId, name: '', description: '' };
  const groups = [uncategorised, ...categories].map((category) => ({ category, units: [] as Unit[] }));
  const byCategory = new Map(groups.map((group) => [group.category.id, group.units]));
  const sorted = [...units].sort((a, b) => germanNames.compare(a.name, b.name));
  for (const unit of sorted) {
    byCategory.get(unit.categoryID ? unit.categoryID : uncategorisedId)?.push(unit);
  }
  return groups;
}
