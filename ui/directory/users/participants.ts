import { User } from '../../core/user/user';
import { Label } from '../../service-api/resources';

/** The values of a participant's `availableStatus`. */
export const UserAvailableStatus = {
  NotAvailable: 0,
  Available: 1,
  InEvent: 2,
} as const;
export type UserAvailableStatus = (typeof UserAvailableStatus)[keyof typeof UserAvailableStatus];

/** The tabs of the participants screen. */
export const UsersTab = {
  AVAILABLE: 'available',
  NOT_AVAILABLE: 'not_available',
  IN_EVENT: 'in_event',
} as const;
export type UsersTab = (typeof UsersTab)[keyof typeof UsersTab];

const statusOfTab: Readonly<Record<UsersTab, UserAvailableStatus>> = {
  available: UserAvailableStatus.Available,
  not_available: UserAvailableStatus.NotAvailable,
  in_event: UserAvailableStatus.InEvent,
};

/** What the participants screen reads for an organisation. */
export interface Participants {
  /** In the order of the answer. */
  users: User[];
  availableUsersLength: number;
  notAvailableUsersLength: number;
  inEventUsersLength: number;
  /** All labels of the organisation, in the order of the answer. */
  labels: Label[];
  /** For each participant's id, the labels that list them as assignee or pausable user. */
  userLabelMap: Map<number, Label[]>;
}

/** The participants of a tab, in their order; a status that belongs to no tab is in none. */
export function usersOfTab(users: readonly User[], tab: UsersTab): User[] {
  return users.filter((user) => user.availableStatus === statusOfTab[tab]);
}

/** Reads the participants and the labels of an organisation, and counts and maps them. */
export async function loadParticipants(
  readUsers: () => Promise<User[]>,
  readLabels: () => Promise<{ labels: Label[] }>,
): Promise<Participants> {
  const users = await readUsers();
  const count = (status: UserAvailableStatus) => users.filter((user) => user.availableStatus === status).length;
  const { labels } = await readLabels();
  return {
    users,
    availableUsersLength: count(UserAvailableStatus.Available),
    notAvailableUsersLength: count(UserAvailableStatus.NotAvailable),
    inEventUsersLength: count(UserAvailableStatus.InEvent),
    labels,
    userLabelMap: userLabelMap(labels),
  };
}

/** Each label goes once to every participant it lists, as assignee or pausable user or both. */
export function userLabelMap(labels: readonly Label[]): Map<number, Label[]> {
  const map = new Map<number, Label[]>();
  for (const label of labels) {
    for (const userId of new Set([...(label.assignees ?? []), ...(label.pauseableUsers ?? [])])) {
      const userLabels = map.get(userId);
      if (userLabels) userLabels.push(label);
      else map.set(userId, [label]);
    }
  }
  return map;
}
