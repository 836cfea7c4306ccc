import { Organization } from '../organization/organization';
import { UserSettings } from '../user/user';

/** Whether the address leaves the choice of the organisation to the frame ("/" or "/0/…"). */
export function addressNeedsOrganization(segment: string | null | undefined): boolean {
  return !segment || segment === '0';
}

/**
 * The organisation to open when the address names none: the user's default organisation
 * when the settings name one, otherwise the first of the user's organisations. The list is
 * read only when there is no default. Null when the user belongs to no organisation.
 */
export async function chooseStartOrganization(
  settings: UserSettings | null,
  readOrganizations: () => Promise<Organization[]>,
): Promise<number | null> {
  const preferred = settings?.defaultOrganizationId;
  if (typeof preferred === 'number' && preferred > 0) return preferred;
  const [first] = await readOrganizations();
  return first?.id ?? null;
}
