import { Unit, UnitCategory } from '../../service-api/resources';
import { groupUnits, uncategorisedId } from './unit-groups';

const unit = (id: number, name: string, categoryID?: number | null): Unit => ({
  id,
  name,
  ...(categoryID === undefined ? {} : { categoryID }),
  position: null,
  status: null,
  description: '',
  externalID: '',
});
const category = (id: number, name: string): UnitCategory => ({ id, organizationID: 12, name, description: `${name} desc` });

/** Each group as its category's id and name with its units' names. */
const shape = (units: Unit[], categories: UnitCategory[]) =>
  groupUnits(units, categories, 12).map((group) => [group.category.id, group.category.name, group.units.map((u) => u.name)]);

describe('groupUnits', () => {
  it.each([
    {
      case: 'units without a category (absent, null, 0) come first under the stand-in',
      units: [unit(1, 'Kommandowagen'), unit(2, 'Wechsellader', null), unit(3, 'Anhänger', 0), unit(4, 'HLF', 7)],
      categories: [category(7, 'Mitte')],
      groups: [
        [-1, '', ['Anhänger', 'Kommandowagen', 'Wechsellader']],
        [7, 'Mitte', ['HLF']],
      ],
    },
    {
      case: 'all units in categories leave the stand-in empty',
      units: [unit(1, 'LF', 8), unit(2, 'HLF', 7)],
      categories: [category(7, 'Mitte'), category(8, 'Nord')],
      groups: [
        [-1, '', []],
        [7, 'Mitte', ['HLF']],
        [8, 'Nord', ['LF']],
      ],
    },
    {
      case: 'categories keep the order of the answer, units sort in German collation',
      units: [unit(1, 'Zug', 8), unit(2, 'Ärztlicher Leiter', 8), unit(3, 'Anhänger', 8), unit(4, 'Öltank', 8), unit(5, 'Boot', 8)],
      categories: [category(8, 'Nord'), category(7, 'Alpha')],
      groups: [
        [-1, '', []],
        [8, 'Nord', ['Anhänger', 'Ärztlicher Leiter', 'Boot', 'Öltank', 'Zug']],
        [7, 'Alpha', []],
      ],
    },
    {
      case: 'a unit of a category the answer does not hold is not offered',
      units: [unit(1, 'HLF', 7), unit(2, 'Geist', 99)],
      categories: [category(7, 'Mitte')],
      groups: [
        [-1, '', []],
        [7, 'Mitte', ['HLF']],
      ],
    },
    {
      case: 'an organisation without units keeps the headings of its categories',
      units: [],
      categories: [category(4, 'Reserve')],
      groups: [
        [-1, '', []],
        [4, 'Reserve', []],
      ],
    },
    { case: 'no units and no categories', units: [], categories: [], groups: [[-1, '', []]] },
  ])('$case', ({ units, categories, groups }) => {
    expect(shape(units, categories)).toEqual(groups);
  });

  it('makes the stand-in a category of the organisation with empty texts, and passes categories on whole', () => {
    const mitte = category(7, 'Mitte');
    const [standIn, first] = groupUnits([], [mitte], 12);
    expect(standIn.category).toEqual({ id: uncategorisedId, organizationID: 12, name: '', description: '' });
    expect(first.category).toBe(mitte);
  });
});
