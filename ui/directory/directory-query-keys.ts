/** Keys of the directory screens' cached reads, spelled once. */
export const directoryQueryKeys = {
  /** The participants of an organisation with their counts and labels. */
  users: (organizationId: number | null) => ['users', organizationId] as const,
};
