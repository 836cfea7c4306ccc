import * as z from 'zod/mini';

/** A user of the service: the signed-in one, or a member of an organisation. */
export interface User {
  id: number;
  /** First name; may be "". */
  name: string;
  /** Last name; may be "". */
  surname: string;
  email: string;
  /** Address of the user's picture; absent or "" when there is none. */
  avatarURL?: string;
  /** In an organisation's user list: 0 not available, 1 available, 2 in an event. */
  availableStatus?: number;
}

/** The signed-in user's settings. Fields the user interface does not know pass through. */
export interface UserSettings {
  /** The organisation that opens when the address names none; absent or 0 for none. */
  defaultOrganizationId?: number;
  [field: string]: unknown;
}

/** What one role allows: the methods (lower case) on each of the named services. */
export interface RoleAccess {
  endpoints?: string[];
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
  avatarURL: z.optional(z.string()),
  availableStatus: z.optional(z.int()),
});

/** Every field passes through, known or not: the whole record is written back. */
export const userSettingsSchema: z.ZodMiniType<UserSettings> = z.looseObject({
  defaultOrganizationId: z.optional(id),
});

const roleAccessSchema = z.object({ endpoints: z.optional(z.array(z.string())), methods: z.array(z.string()) });

const roleSchema = z.object({ associatedOrganizationID: id, role_access: z.nullish(z.array(roleAccessSchema)) });

export const userRolesSchema: z.ZodMiniType<UserRoles> = z.object({ roles: z.nullish(z.array(roleSchema)) });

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
