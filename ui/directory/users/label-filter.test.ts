import { User } from '../../core/user/user';
import { Label } from '../../service-api/resources';
import { filterUsersByLabels, labelForEntry, labelSuggestions, resolveChosenLabels, unchosenLabels } from './label-filter';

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

describe('the chosen labels after a fresh read', () => {
  const recoloured = { ...atemschutz, color: '#ffeb3b' };
  const reassigned = { ...maschinist, assignees: [5] };
  it.each([
    { case: 'nothing chosen', chosen: [], read: all, resolved: [] },
    { case: 'kept in the order chosen, not in the order read', chosen: ['Zug', 'Atemschutz'], read: all, resolved: [zug, atemschutz] },
    { case: 'a recoloured label takes its new colour', chosen: ['Atemschutz'], read: [recoloured, maschinist], resolved: [recoloured] },
    { case: 'a label with new assignees filters by them', chosen: ['Maschinist'], read: [atemschutz, reassigned], resolved: [reassigned] },
    { case: 'a removed label drops out', chosen: ['Zug', 'Maschinist'], read: [atemschutz, maschinist], resolved: [maschinist] },
    {
      case: 'a renamed label drops out; its new name is not chosen',
      chosen: ['Zug'],
      read: [{ ...zug, name: 'Zug 1' }],
      resolved: [],
    },
    { case: 'names count with their case', chosen: ['zug'], read: all, resolved: [] },
    { case: 'no read yet', chosen: ['Zug'], read: [], resolved: [] },
  ])('$case', ({ chosen, read, resolved }) => {
    const labels = resolveChosenLabels(chosen, read);
    expect(labels).toEqual(resolved);
    // The very objects of the read, so that chips and panels draw the same label.
    labels.forEach((label, index) => expect(label).toBe(resolved[index]));
  });
});
