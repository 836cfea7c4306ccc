import { EventFilter, EventPage } from '../../service-api/resources';

/** One page of the journal list, with the count the other filter's button shows. */
export interface JournalEventsPage {
  currentSelectedEvents: EventPage;
  /** How many events the other filter holds, across all its pages. */
  otherEventsCount: number;
}

/** Where the page is and what it holds: the query key's values after the organisation. */
export interface EventsPagePosition {
  tab: EventFilter;
  pageSize: number;
  pageIndex: number;
}

/** The one read the list needs, as `EventService` offers it. */
export type EventsReader = (organizationId: number, filter: EventFilter, limit: number, offset: number) => Promise<EventPage>;

export const otherEventFilter = (filter: EventFilter): EventFilter => (filter === 'open' ? 'closed' : 'open');

/**
 * Reads the page of the chosen filter, then the same position of the other filter for its
 * total. The two reads go one after the other, and a failed read counts as an empty page, so
 * the list shows "no events" and a 0 where the service did not answer.
 */
export async function loadEventsPage(
  readEvents: EventsReader,
  organizationId: number,
  { tab, pageSize, pageIndex }: EventsPagePosition,
): Promise<JournalEventsPage> {
  const offset = pageSize * pageIndex;
  const readOrEmpty = (filter: EventFilter) =>
    readEvents(organizationId, filter, pageSize, offset).catch((error: unknown): EventPage => {
      console.error('Failed to fetch events:', error);
      return { events: [], totalEvents: 0 };
    });
  const currentSelectedEvents = await readOrEmpty(tab);
  const otherEvents = await readOrEmpty(otherEventFilter(tab));
  return { currentSelectedEvents, otherEventsCount: otherEvents.totalEvents ?? 0 };
}
