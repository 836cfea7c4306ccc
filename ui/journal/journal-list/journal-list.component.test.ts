import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter, ROUTER_OUTLET_DATA } from '@angular/router';
import { provideTanStackQuery, QueryClient } from '@tanstack/angular-query-experimental';

import { EventService } from '../../service-api/event.service';
import { EventFilter, EventPage } from '../../service-api/resources';
import { JournalListComponent } from './journal-list.component';

const totals: Record<EventFilter, number> = { open: 14, closed: 13 };

/** The list in organisation 1 against a service whose answers wait until `answer` is called. */
function render() {
  const pending: (() => void)[] = [];
  const getEvents = vi.fn(
    (_organization: number, filter: EventFilter, limit: number, offset: number) =>
      new Promise<EventPage>((resolve) => {
        const count = Math.max(0, Math.min(limit, totals[filter] - offset));
        const events = Array.from({ length: count }, (_, i) => ({
          id: offset + i + 1,
          name: `${filter} ${offset + i + 1}`,
          startDate: '2025-12-15T08:00:00Z',
        }));
        pending.push(() => resolve({ events, totalEvents: totals[filter] }));
      }),
  );
  TestBed.configureTestingModule({
    providers: [
      provideTanStackQuery(new QueryClient({ defaultOptions: { queries: { retry: false } } })),
      provideRouter([]),
      { provide: ROUTER_OUTLET_DATA, useValue: signal({ currentOrgaId: 1 }) },
      { provide: EventService, useValue: { getEvents } },
    ],
  });
  const fixture = TestBed.createComponent(JournalListComponent);
  const element = fixture.nativeElement as HTMLElement;
  /** Answers every read as it comes, until the query has settled and the view shows it. */
  const answerAll = async () => {
    for (;;) {
      await new Promise((resolve) => setTimeout(resolve));
      const next = pending.shift();
      if (next) next();
      else if (!fixture.componentInstance.eventsQuery.isFetching()) return fixture.whenStable();
    }
  };
  const badgeTexts = () => [...element.querySelectorAll('.count-badge')].map((badge) => badge.textContent.trim());
  return { fixture, list: fixture.componentInstance, element, getEvents, answerAll, badgeTexts };
}

describe('the journal list', () => {
  it('shows empty badges while the page loads, then the totals of both filters', async () => {
    const { fixture, element, answerAll, badgeTexts } = render();
    await fixture.whenStable();
    expect(badgeTexts()).toEqual(['', '']);
    expect(element.querySelector('app-query-pending')).not.toBeNull();

    await answerAll();
    expect(badgeTexts()).toEqual(['14', '13']);
    expect(element.querySelectorAll('mat-nav-list a')).toHaveLength(10);
    expect(element.querySelector('mat-paginator')).not.toBeNull();
  });

  it('switching the filter starts at its first page with the same page size', async () => {
    const { fixture, list, element, getEvents, answerAll, badgeTexts } = render();
    await answerAll();
    list.updatePaginator({ pageIndex: 2, pageSize: 5, length: 14 });
    await answerAll();
    expect(getEvents).toHaveBeenLastCalledWith(1, 'closed', 5, 10);

    list.toggleButtonToggleGroup('closed');
    fixture.detectChanges();
    expect(badgeTexts()).toEqual(['', '']);
    await answerAll();
    expect([list.tab(), list.pageIndex(), list.pageSize()]).toEqual(['closed', 0, 5]);
    expect(getEvents.mock.calls.slice(-2)).toEqual([
      [1, 'closed', 5, 0],
      [1, 'open', 5, 0],
    ]);
    // The open events' total stays on its own button, whichever filter is chosen.
    expect(badgeTexts()).toEqual(['14', '13']);
    expect([...element.querySelectorAll('mat-nav-list a')].map((row) => row.getAttribute('href'))).toEqual(
      ['/1', '/2', '/3', '/4', '/5'],
    );
  });
});
