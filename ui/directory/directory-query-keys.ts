/** Keys of the directory screens' cached reads, spelled once. */
export const directoryQueryKeys = {
  /** The participants of an organisation with their counts and labels. */
  users: (organizationId: number | null) => ['users', organizationId] as const,
  /** Whether the user may read the organisation's units (the units screen's own check). */
  hasAuthorization: (organizationId: number | null) => ['has-authorization', organizationId] as const,
  /** The units screen's unit data, read only once the check allowed it. */
  units: (organizationId: number | null, authorized: boolean) => ['units', organizationId, authorized] as const,
};
