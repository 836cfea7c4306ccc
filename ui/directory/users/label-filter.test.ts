import { User } from '../../core/user/user';
import { Label } from '../../operations/resources';
import { filterUsersByLabels, labelForEntry, labelSuggestions, unchosenLabels } from './label-filter';

const label = (name: string, assignees: number[] | null, pauseableUsers: number[] | null): Label => ({
  name,
  color: '#00695c',
  assignees,
  pauseableUsers,
});
const atemschutz = label('Atemschutz', [1, 2], [3]);
const maschinist = label('Maschinist', [1, 3], null);
const zug = label('Zug', null, null);
const zugfuehrer = label('Zugführer', [4], []);
const all = [atemschutz, maschinist, zug, zugfuehrer];

const user = (id: number): User => ({ id, name: `N${id}`, surname: '', email: '' });
const users = [1, 2, 3, 4, 5].map(user);

describe('the label filter', () => {
  it.each([
    { chosen: [], ids: [1, 2, 3, 4, 5] },
    { chosen: [atemschutz], ids: [1, 2, 3] },
    // 3 may pause Atemschutz and carries Maschinist: passes; 2 carries only Atemschutz.
    { chosen: [atemschutz, maschinist], ids: [1, 3] },
    { chosen: [zug], ids: [] },
    // An empty list of pausable users lists nobody.
    { chosen: [zugfuehrer, atemschutz], ids: [] },
  ])('with $chosen.length chosen label(s) keeps $ids', ({ chosen, ids }) => {
    expect(filterUsersByLabels(users, chosen).map((u) => u.id)).toEqual(ids);
  });
});

describe('choosing labels by typing', () => {
  it.each([
    { typed: '', chosen: [], suggested: ['Atemschutz', 'Maschinist', 'Zug', 'Zugführer'], entry: undefined },
    { typed: 'zug', chosen: [], suggested: ['Zug', 'Zugführer'], entry: undefined },
    { typed: ' Zug ', chosen: [], suggested: [], entry: 'Zug' },
    { typed: 'Zug', chosen: [], suggested: ['Zug', 'Zugführer'], entry: 'Zug' },
    { typed: 'Zug', chosen: [zug], suggested: ['Zugführer'], entry: undefined },
    { typed: 'SCH', chosen: [maschinist], suggested: ['Atemschutz'], entry: undefined },
    { typed: '   ', chosen: [], suggested: [], entry: undefined },
  ])('"$typed" with $chosen.length chosen suggests $suggested, Enter chooses $entry', ({ typed, chosen, suggested, entry }) => {
    const offered = unchosenLabels(all, chosen);
    expect(labelSuggestions(offered, typed).map((l) => l.name)).toEqual(suggested);
    expect(labelForEntry(offered, typed)?.name).toBe(entry);
  });
});
