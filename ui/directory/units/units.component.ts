import { ChangeDetectionStrategy, Component, computed, DestroyRef, effect, inject, signal } from '@angular/core';
import { MatCard, MatCardFooter } from '@angular/material/card';
import { MatProgressBar } from '@angular/material/progress-bar';
import { injectQuery } from '@tanstack/angular-query-experimental';

import { injectFrameOutletData } from '../../core/frame/outlet-data';
import { RefreshService } from '../../core/frame/refresh.service';
import { TopGuardDirective } from '../../core/frame/top-guard.directive';
import { QueryPendingComponent } from '../../core/query-state/query-pending.component';
import { RbacService } from '../../core/user/rbac.service';
import { AlarmApiService } from '../../service-api/alarm-api.service';
import { CountedToggle, CountedToggleGroupComponent } from '../../widgets/counted-toggle-group/counted-toggle-group.component';
import { directoryQueryKeys } from '../directory-query-keys';
import { NearbyGroupScanner } from './nearby-group-scanner';
import { loadUnitData } from './unit-data';
import { UnitsMapComponent } from './units-map.component';
import { UnitsStatusListComponent } from './units-status-list.component';

export type UnitsTab = 'map' | 'status';

/**
 * Where the organisation's units are and what status each reports: on a map, or as a list of
 * every unit with its details. The screen only reads; it asks first whether the user may see
 * units at all.
 */
@Component({
  selector: 'app-units',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [
    CountedToggleGroupComponent,
    MatCard,
    MatCardFooter,
    MatProgressBar,
    QueryPendingComponent,
    TopGuardDirective,
    UnitsMapComponent,
    UnitsStatusListComponent,
  ],
  host: { class: 'home-container' },
  styles: `
    app-counted-toggle-group {
      --counted-toggle-group-height: 3rem;
    }
    .notice {
      padding: 1rem;
      border-radius: var(--mat-sys-corner-large);
      background: var(--mat-sys-error-container);
      color: var(--mat-sys-on-error-container);
    }
    .map-card {
      flex: 1 1 0;
      min-height: 0;
      overflow: hidden;
    }
    app-units-map {
      flex: 1 1 0;
      min-height: 0;
    }
    .status-card {
      flex: 0 1 auto;
      min-height: 0;
      overflow-y: auto;
    }
  `,
  template: `
    @if (hasAuthorization.isPending()) {
      <app-query-pending class="w-full flex-1" tone="surface-container" />
    } @else if (hasAuthorization.isError()) {
      <div class="notice">Fehler bei der Autorisierung.</div>
    } @else if (!hasAuthorization.data()) {
      <div class="notice">Sie haben keine Berechtigung, um Einheiten anzuzeigen.</div>
    } @else {
      <app-counted-toggle-group ariaLabel="Ansicht der Einheiten" [toggles]="toggles()" [(value)]="tab" />
      @if (tab() === 'map') {
        <mat-card class="map-card">
          <app-units-map [data]="unitsQuery.data()" (reload)="reload()" />
          @if (unitsQuery.isLoading()) {
            <mat-card-footer>
              <mat-progress-bar mode="indeterminate" aria-label="Einheiten werden geladen" />
            </mat-card-footer>
          }
        </mat-card>
      } @else if (unitsQuery.isLoading()) {
        <app-query-pending class="w-full flex-1" tone="surface-container" />
      } @else if (unitsQuery.isSuccess()) {
        <mat-card class="status-card" topGuard>
          <app-units-status-list [units]="unitsQuery.data().units" />
        </mat-card>
      }
    }
  `,
})
export class UnitsComponent {
  private readonly rbac = inject(RbacService);
  private readonly alarmApi = inject(AlarmApiService);
  private readonly refresh = inject(RefreshService);
  private readonly outletData = injectFrameOutletData();
  /** Groups the units away from the page's main thread, while the screen is open. */
  private readonly groupScanner = new NearbyGroupScanner();

  readonly currentOrgaId = computed(() => this.outletData().currentOrgaId);
  readonly tab = signal<UnitsTab>('map');

  readonly hasAuthorization = injectQuery(() => {
    const organizationId = this.currentOrgaId();
    return {
      queryKey: directoryQueryKeys.hasAuthorization(organizationId),
      queryFn: () =>
        organizationId ? this.rbac.hasRoleForAuthorization('unit', ['get'], organizationId) : Promise.resolve(false),
      enabled: !!organizationId,
    };
  });

  readonly unitsQuery = injectQuery(() => {
    const organizationId = this.currentOrgaId();
    const authorized = this.hasAuthorization.data() === true;
    return {
      queryKey: directoryQueryKeys.units(organizationId, authorized),
      queryFn: async () => {
        const { units } = await this.alarmApi.getUnits(organizationId!);
        // Measured under this name for the benchmarks of large organisations: the time until the
        // data is there, and where the units were grouped (the end-to-end tests look for the worker).
        const started = performance.now();
        const data = await loadUnitData(units, this.groupScanner.scan);
        performance.measure('unit-data', { start: started, detail: { groupedIn: this.groupScanner.place } });
        return data;
      },
      enabled: !!organizationId && authorized,
    };
  });

  readonly toggles = computed((): CountedToggle<UnitsTab>[] => {
    const data = this.unitsQuery.data();
    return [
      { value: 'map', label: ' Karte ', count: data?.unitPositions.features.length ?? 0 },
      { value: 'status', label: ' Status ', count: data?.units.length ?? 0 },
    ];
  });

  constructor() {
    const lifetime = inject(DestroyRef);
    lifetime.onDestroy(() => this.groupScanner.stop());
    this.refresh.onRefresh(lifetime, () => this.unitsQuery.refetch());
    // Pulling reads the units again only in the list; on the map a drag moves the map.
    effect(() => this.refresh.enabled.set(this.tab() === 'status'));
  }

  reload(): void {
    void this.unitsQuery.refetch();
  }
}
