import { ChangeDetectionStrategy, Component, computed, DestroyRef, inject, signal } from '@angular/core';
import { MatCard } from '@angular/material/card';
import { MatDivider } from '@angular/material/divider';
import { MatListItem, MatListItemMeta, MatListItemTitle, MatNavList } from '@angular/material/list';
import { MatPaginator, PageEvent } from '@angular/material/paginator';
import { RouterLink } from '@angular/router';
import { injectQuery } from '@tanstack/angular-query-experimental';

import { injectFrameOutletData } from '../../core/frame/outlet-data';
import { RefreshService } from '../../core/frame/refresh.service';
import { TopGuardDirective } from '../../core/frame/top-guard.directive';
import { QueryPendingComponent } from '../../core/query-state/query-pending.component';
import { shownTime } from '../../core/time/shown-time';
import { EventService } from '../../service-api/event.service';
import { EventFilter } from '../../service-api/resources';
import { CountedToggle, CountedToggleGroupComponent } from '../../widgets/counted-toggle-group/counted-toggle-group.component';
import { journalQueryKeys } from '../journal-query-keys';
import { loadEventsPage } from './events-page';

/** The counts on the two filter buttons; null while there is nothing to count yet. */
export type FilterBadges = Record<EventFilter, number | null>;

/**
 * The organisation's events, the open or the closed ones, a page at a time; each row opens the
 * event's journal. Every visit starts again with the open events, first page, ten per page.
 */
@Component({
  selector: 'app-journal-list',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [
    CountedToggleGroupComponent,
    MatCard,
    MatDivider,
    MatNavList,
    MatListItem,
    MatListItemTitle,
    MatListItemMeta,
    MatPaginator,
    RouterLink,
    QueryPendingComponent,
    TopGuardDirective,
  ],
  host: { class: 'home-container' },
  styles: `
    .events-card {
      flex: 0 1 auto;
      min-height: 0;
      overflow-y: auto;
    }
  `,
  template: `
    <app-counted-toggle-group
      ariaLabel="Ereignisse"
      [toggles]="filterToggles()"
      [value]="tab()"
      (valueChange)="toggleButtonToggleGroup($event)"
    />

    @if (eventsQuery.isPending()) {
      <app-query-pending class="w-full flex-1" />
    } @else if (eventsQuery.data(); as page) {
      <mat-card class="events-card" topGuard>
        <mat-nav-list aria-label="Ereignisse">
          @for (event of page.currentSelectedEvents.events; track event.id) {
            <a mat-list-item [routerLink]="[event.id]">
              <span matListItemTitle>{{ event.name }}</span>
              <span matListItemMeta>{{ shownTime(event.startDate) }}</span>
            </a>
            @if (!$last) {
              <mat-divider />
            }
          } @empty {
            <mat-list-item>Keine Ereignisse vorhanden</mat-list-item>
          }
        </mat-nav-list>
      </mat-card>
      @if (page.currentSelectedEvents.events.length > 0) {
        <mat-paginator
          class="flex-none"
          [length]="page.currentSelectedEvents.totalEvents ?? 0"
          [pageSize]="pageSize()"
          [pageIndex]="pageIndex()"
          [pageSizeOptions]="pageSizeOptions"
          (page)="updatePaginator($event)"
        />
      }
    }
  `,
})
export class JournalListComponent {
  private readonly events = inject(EventService);
  private readonly outletData = injectFrameOutletData();

  protected readonly pageSizeOptions = [5, 10, 25, 50];
  protected readonly shownTime = shownTime;

  readonly currentOrgaId = computed(() => this.outletData().currentOrgaId);
  readonly tab = signal<EventFilter>('open');
  readonly pageSize = signal(10);
  readonly pageIndex = signal(0);

  readonly eventsQuery = injectQuery(() => {
    const organizationId = this.currentOrgaId();
    const position = { tab: this.tab(), pageSize: this.pageSize(), pageIndex: this.pageIndex() };
    return {
      queryKey: journalQueryKeys.events(organizationId, position.tab, position.pageSize, position.pageIndex),
      queryFn: () =>
        loadEventsPage(
          (organization, filter, limit, offset) => this.events.getEvents(organization, filter, limit, offset),
          organizationId!,
          position,
        ),
      enabled: !!organizationId,
    };
  });

  readonly badges = computed<FilterBadges>(() => {
    const page = this.eventsQuery.isSuccess() ? this.eventsQuery.data() : undefined;
    if (!page) return { open: null, closed: null };
    const chosen = page.currentSelectedEvents.totalEvents ?? 0;
    const other = page.otherEventsCount;
    return this.tab() === 'open' ? { open: chosen, closed: other } : { open: other, closed: chosen };
  });

  readonly filterToggles = computed<readonly CountedToggle<EventFilter>[]>(() => [
    { value: 'open', label: ' Offen ', count: this.badges().open },
    { value: 'closed', label: ' Geschlossen ', count: this.badges().closed },
  ]);

  constructor() {
    inject(RefreshService).onRefresh(inject(DestroyRef), () => this.eventsQuery.refetch());
  }

  /** Another filter starts at its first page; the page size stays. */
  toggleButtonToggleGroup(value: EventFilter): void {
    this.tab.set(value);
    this.pageIndex.set(0);
  }

  updatePaginator(event: PageEvent): void {
    this.pageIndex.set(event.pageIndex);
    this.pageSize.set(event.pageSize);
  }
}
