import { z } from 'zod';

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

const id = z.number().int();

/** Only the fields listed are read; an answer may carry more. */
export const userSchema: z.ZodType<User> = z.object({
  id,
  name: z.string(),
  surname: z.string(),
  email: z.string(),
  avatarURL: z.string().optional(),
  availableStatus: z.number().int().optional(),
});

/** Every field passes through, known or not: the whole record is written back. */
export const userSettingsSchema: z.ZodType<UserSettings> = z.looseObject({
  defaultOrganizationId: id.optional(),
});

export const userRolesSchema: z.ZodType<UserRoles> = z.object({
  roles: z
    .array(
      z.object({
        associatedOrganizationID: id,
        role_access: z.array(z.object({ endpoints: z.array(z.string()).optional(), methods: z.array(z.string()) })).nullish(),
      }),
    )
    .nullish(),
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
