/**
 * Keys of the cached reads of this feature's screens, spelled once. A key names one screen's
 * derived data, so a screen that shapes the same answers differently takes a key of its own.
 */
export const operationsQueryKeys = {
  /** The quick-action cards of an organisation. */
  quickActions: (organizationId: number | null) => ['quick-actions', organizationId] as const,
  /** The open events offered by the unit alarm, read only when the user may alarm. */
  openEvents: (organizationId: number | null, authorised: boolean) => ['openEvents', organizationId, authorised] as const,
  /** Whether the user may alarm units here: the three role checks of the unit alarm. */
  alarmAccess: (organizationId: number | null) => ['alarm-access', organizationId] as const,
  /** The units by category as the unit alarm offers them, read only when the user may alarm. */
  alarmUnitGroups: (organizationId: number | null, authorised: boolean) => ['alarm-unit-groups', organizationId, authorised] as const,
  /** The severities offered by the unit alarm, read only when the user may alarm. */
  severities: (organizationId: number | null, authorised: boolean) => ['severities', organizationId, authorised] as const,
};
