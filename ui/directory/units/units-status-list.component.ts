import { BreakpointObserver } from '@angular/cdk/layout';
import { ChangeDetectionStrategy, Component, inject, input } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import {
  MatAccordion,
  MatExpansionPanel,
  MatExpansionPanelContent,
  MatExpansionPanelHeader,
  MatExpansionPanelTitle,
} from '@angular/material/expansion';
import { MatList, MatListItem, MatListItemLine, MatListItemTitle } from '@angular/material/list';
import { map } from 'rxjs';

import { Unit } from '../../service-api/resources';
import { formatUnitStatus, statusChipLook } from '../../widgets/unit-status/unit-status';

/** From this width on, a unit's status chip carries the status name as well as its code. */
const WIDE_WINDOW = '(min-width: 40rem)';

/** Every unit of the organisation with its status, those without a position too, in a list of panels. */
@Component({
  selector: 'app-units-status-list',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [
    MatAccordion,
    MatExpansionPanel,
    MatExpansionPanelHeader,
    MatExpansionPanelTitle,
    MatExpansionPanelContent,
    MatList,
    MatListItem,
    MatListItemTitle,
    MatListItemLine,
  ],
  styles: `
    .panel-title {
      display: flex;
      align-items: center;
      gap: 0.75rem;
    }
    .status-chip {
      display: inline-flex;
      align-items: center;
      min-height: 1.5rem;
      padding: 0 0.625rem;
      border-radius: var(--mat-sys-corner-full);
      font: var(--mat-sys-label-medium);
    }
    .description {
      margin: 0 0 0.5rem;
      white-space: pre-line;
    }
  `,
  template: `
    <mat-accordion displayMode="flat" [multi]="true">
      @for (unit of units(); track unit.id) {
        <mat-expansion-panel>
          <mat-expansion-panel-header>
            <mat-panel-title class="panel-title">
              <span>{{ unit.name }}</span>
              @if (unit.status; as status) {
                @let look = chipLook(status.color);
                <span class="status-chip" [style.background-color]="look.background" [style.color]="look.text">
                  {{ statusText(status.id, status.name) }}
                </span>
              } @else {
                <span>–</span>
              }
            </mat-panel-title>
          </mat-expansion-panel-header>
          <ng-template matExpansionPanelContent>
            @if (unit.description) {
              <p class="description">{{ unit.description }}</p>
            }
            <mat-list>
              @if (!wide()) {
                <mat-list-item>
                  <span matListItemTitle>Status</span>
                  <span matListItemLine>{{ unit.status?.name || '–' }}</span>
                </mat-list-item>
              }
              <mat-list-item>
                <span matListItemTitle>Externe ID</span>
                <span matListItemLine>{{ unit.externalID || '–' }}</span>
              </mat-list-item>
            </mat-list>
          </ng-template>
        </mat-expansion-panel>
      } @empty {
        <mat-expansion-panel [disabled]="true" [hideToggle]="true">
          <mat-expansion-panel-header>
            <mat-panel-title>Keine Einheiten vorhanden</mat-panel-title>
          </mat-expansion-panel-header>
        </mat-expansion-panel>
      }
    </mat-accordion>
  `,
})
export class UnitsStatusListComponent {
  /** The units in the order of the service's answer. */
  readonly units = input.required<readonly Unit[]>();

  protected readonly wide = toSignal(
    inject(BreakpointObserver)
      .observe(WIDE_WINDOW)
      .pipe(map((state) => state.matches)),
    { initialValue: false },
  );
  protected readonly chipLook = statusChipLook;

  /** The status code on narrow windows; code and name where there is room. */
  protected statusText(id: number, name: string): string {
    const code = formatUnitStatus(id);
    return this.wide() ? `${code}: ${name}` : code;
  }
}
