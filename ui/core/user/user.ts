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
  endpoints?: string[] | null;
  methods: string[];
}

export interface Role {
  associatedOrganizationID: number;
  role_access?: RoleAccess[] | null;
}

/** The signed-in user's roles in every organisation. */
export interface UserRoles {
  roles: Role[] | null;
}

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
