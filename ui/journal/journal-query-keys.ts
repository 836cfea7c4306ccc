/** Keys of the journal screens' cached reads, spelled once. */
export const journalQueryKeys = {
  /** One page of an organisation's events, with the total of the other filter. */
  events: (organizationId: number | null, tab: string, pageSize: number, pageIndex: number) =>
    ['eventsQuery', organizationId, tab, pageSize, pageIndex] as const,
  /** The journal of an event. */
  journal: (eventId: number) => ['journalsQuery', eventId] as const,
  /** The event a journal belongs to. */
  event: (eventId: number) => ['eventQuery', eventId] as const,
  /** The categories offered for a new entry; read for the organisation, kept per journal. */
  categories: (journalId: number | null) => ['categoriesQuery', journalId] as const,
};
