import { User } from '../../core/user/user';
import { Label } from '../../service-api/resources';
import { loadParticipants, usersOfTab } from './participants';

const user = (id: number, availableStatus?: number): User => ({ id, name: '', surname: '', email: '', availableStatus });
const atemschutz: Label = { name: 'Atemschutz', color: '#d32f2f', assignees: [1, 2], pauseableUsers: [2, 3] };
const maschinist: Label = { name: 'Maschinist', color: '#1976d2', assignees: [3], pauseableUsers: null };
const zug: Label = { name: 'Zug', color: '#00695c', assignees: null, pauseableUsers: [] };

describe('reading the participants', () => {
  const users = [user(1, 1), user(2, 0), user(3, 1), user(4, 2), user(5, -1), user(6)];

  it('counts every status over all participants and maps each label once to whom it concerns', async () => {
    const readLabels = vi.fn(async () => ({ labels: [atemschutz, maschinist, zug] }));
    const participants = await loadParticipants(async () => users, readLabels);

    expect(participants).toMatchObject({
      users,
      availableUsersLength: 2,
      notAvailableUsersLength: 1,
      inEventUsersLength: 1,
      labels: [atemschutz, maschinist, zug],
    });
    expect([...participants.userLabelMap]).toEqual([
      [1, [atemschutz]],
      [2, [atemschutz]],
      [3, [atemschutz, maschinist]],
    ]);
  });

  it('fails when either read fails', async () => {
    await expect(loadParticipants(async () => Promise.reject(new Error('503')), async () => ({ labels: [] }))).rejects.toThrow('503');
    await expect(loadParticipants(async () => users, async () => Promise.reject(new Error('503')))).rejects.toThrow('503');
  });

  it.each([
    { tab: 'available', ids: [1, 3] },
    { tab: 'not_available', ids: [2] },
    { tab: 'in_event', ids: [4] },
  ] as const)('the tab $tab shows $ids', ({ tab, ids }) => {
    expect(usersOfTab(users, tab).map((u) => u.id)).toEqual(ids);
  });
});
