import { EventFilter, EventPage } from '../../service-api/resources';
import { loadEventsPage } from './events-page';

const brand = { id: 1, name: 'Brand Lagerhalle', startDate: '2025-12-15T08:00:00Z' };
const openPage: EventPage = { events: [brand], totalEvents: 14 };
const closedPage: EventPage = { events: [], totalEvents: 13 };

/** A reader that answers by filter, failing for the filters in `failing`, and records its calls in order. */
function reader(failing: EventFilter[] = []) {
  const calls: unknown[][] = [];
  let inFlight = 0;
  const read = async (organizationId: number, filter: EventFilter, limit: number, offset: number) => {
    calls.push([organizationId, filter, limit, offset]);
    inFlight += 1;
    if (inFlight > 1) throw new Error('two reads at once');
    await new Promise((resolve) => setTimeout(resolve));
    inFlight -= 1;
    if (failing.includes(filter)) throw new Error('503');
    return filter === 'open' ? openPage : closedPage;
  };
  return { read, calls };
}

describe('loading a page of the journal list', () => {
  beforeEach(() => void vi.spyOn(console, 'error').mockImplementation(() => undefined));
  afterEach(() => vi.restoreAllMocks());

  it.each([
    {
      name: 'the open events, then the closed total',
      position: { tab: 'open', pageSize: 10, pageIndex: 0 },
      failing: [],
      calls: [[3, 'open', 10, 0], [3, 'closed', 10, 0]],
      result: { currentSelectedEvents: openPage, otherEventsCount: 13 },
    },
    {
      name: 'the third page of closed events, then the open total at the same position',
      position: { tab: 'closed', pageSize: 5, pageIndex: 2 },
      failing: [],
      calls: [[3, 'closed', 5, 10], [3, 'open', 5, 10]],
      result: { currentSelectedEvents: closedPage, otherEventsCount: 14 },
    },
    {
      name: 'a failed page read as an empty page',
      position: { tab: 'open', pageSize: 25, pageIndex: 1 },
      failing: ['open'],
      calls: [[3, 'open', 25, 25], [3, 'closed', 25, 25]],
      result: { currentSelectedEvents: { events: [], totalEvents: 0 }, otherEventsCount: 13 },
    },
    {
      name: 'a failed read of the other total as 0',
      position: { tab: 'open', pageSize: 50, pageIndex: 0 },
      failing: ['closed'],
      calls: [[3, 'open', 50, 0], [3, 'closed', 50, 0]],
      result: { currentSelectedEvents: openPage, otherEventsCount: 0 },
    },
  ] as const)('reads $name, one read after the other', async ({ position, failing, calls, result }) => {
    const events = reader([...failing]);
    expect(await loadEventsPage(events.read, 3, position)).toEqual(result);
    expect(events.calls).toEqual(calls);
  });
});
