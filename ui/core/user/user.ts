import * as z from 'zod/mini';

import { readableList } from '../api/readable-list';

/** A user of the service: the signed-in one, or a member of an organisation. */
export interface User {
  id: number;
  /** First name; may be "". */
  name: string;
  /** Last name; may be "". */
  surname: string;
  email: string;
  /** Address of the user's picture; absent, null or "" when there is none. */
  avatarURL?: string | null;
  /** In an organisation's user list: 0 not available, 1 available, 2 in an event. */
  availableStatus?: number;
}

/** The signed-in user's settings. Fields the user interface does not know pass through. */
export interface UserSettings {
  /** The organisation that opens when the address names none; absent, null or 0 for none. */
  defaultOrganizationId?: number | null;
  [field: string]: unknown;
}

/** What one role allows: the methods (lower case) on each of the named services. */
export interface RoleAccess {
  /** Absent or null: the entry grants nothing. */
  endpoints?: string[] | null;
  methods: string[];
}

export interface Role {
  associatedOrganizationID: number;
  role_access?: RoleAccess[] | null;
}

/** The signed-in user's roles in every organisation; without `roles` the user may do nothing. */
export interface UserRoles {
  roles?: Role[] | null;
}

const id = z.int();

/** Only the fields listed are read; an answer may carry more. */
export const userSchema: z.ZodMiniType<User> = z.object({
  id,
  name: z.string(),
  surname: z.string(),
  email: z.string(),
  avatarURL: z.nullish(z.string()),
  availableStatus: z.optional(z.int()),
});

export const userListSchema: z.ZodMiniType<User[]> = readableList(userSchema, 'user');

/**
 * Every field passes through, known or not: the whole record is written back. A user who
 * has none gets the empty record (an empty answer included).
 */
export const userSettingsSchema: z.ZodMiniType<UserSettings> = z.pipe(
  z.nullish(z.looseObject({ defaultOrganizationId: z.nullish(id) })),
  z.transform((settings): UserSettings => settings ?? {}),
);

// A role or access entry that cannot be read is left out: it then grants nothing, which
// errs on the safe side, and the user's other roles still count.
const roleAccessSchema: z.ZodMiniType<RoleAccess> = z.object({
  endpoints: z.nullish(z.array(z.string())),
  methods: z.array(z.string()),
});

const roleSchema: z.ZodMiniType<Role> = z.object({
  associatedOrganizationID: id,
  role_access: readableList(roleAccessSchema, 'role access entry', { absentIsEmpty: true }),
});

export const userRolesSchema: z.ZodMiniType<UserRoles> = z.object({
  roles: readableList(roleSchema, 'role', { absentIsEmpty: true }),
});

/**
 * The initials shown in an avatar: the first two characters of the first name in upper
 * case, "?" without a first name. The surname plays no part.
 */
export function userSlug(user: Pick<User, 'name'> | null | undefined): string {
  if (!user?.name) return '?';
  return Array.from(user.name).slice(0, 2).join('').toLocaleUpperCase();
}

/** "name surname" when either is set (a missing half leaves its blank), else the e-mail address. */
export function formatDisplayName(user: Pick<User, 'name' | 'surname' | 'email'>): string {
  const name = user.name ?? '';
  const surname = user.surname ?? '';
  return name !== '' || surname !== '' ? `${name} ${surname}` : user.email;
}
