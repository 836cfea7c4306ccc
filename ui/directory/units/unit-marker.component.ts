import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';

import { StatusChipComponent } from '../../widgets/unit-status/status-chip.component';
import { UnitEntry } from './unit-data';

/**
 * The marker of one unit (a pill with its name and status) or of a group of nearby units (a box
 * with a row per unit), above a small triangle that points at the position.
 */
@Component({
  selector: 'app-unit-marker',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [StatusChipComponent],
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      align-items: center;
    }
    .body {
      border: 3px solid var(--mat-sys-secondary);
      background: var(--mat-sys-surface-container);
      color: var(--mat-sys-on-surface);
      font: var(--mat-sys-label-medium);
      white-space: nowrap;
    }
    .pill {
      display: flex;
      align-items: center;
      gap: 0.375rem;
      height: 2rem;
      padding: 0 0.625rem;
      border-radius: var(--mat-sys-corner-full);
    }
    .box {
      display: grid;
      grid-template-columns: auto auto;
      column-gap: 0.75rem;
      row-gap: 0.25rem;
      align-items: center;
      padding: 0.375rem 0.625rem;
      border-radius: var(--mat-sys-corner-medium);
    }
    .box app-status-chip {
      justify-self: end;
    }
    .pointer {
      width: 0;
      height: 0;
      border-left: 6px solid transparent;
      border-right: 6px solid transparent;
      border-top: 8px solid var(--mat-sys-secondary);
    }
  `,
  template: `
    @let entries = points();
    @if (isGroup()) {
      <span class="body box">
        @for (point of entries; track $index) {
          <span>{{ point.name }}</span>
          <app-status-chip [status]="point.status" [color]="point.statusColor" />
        }
      </span>
    } @else if (entries.length === 1) {
      <span class="body pill">
        <span>{{ entries[0].name }}</span>
        <app-status-chip [status]="entries[0].status" [color]="entries[0].statusColor" />
      </span>
    }
    <span class="pointer" aria-hidden="true"></span>
  `,
})
export class UnitMarkerComponent {
  /** The unit, or the units of the group in their order. */
  readonly points = input.required<readonly UnitEntry[]>();

  protected readonly isGroup = computed(() => this.points().length > 1);
}
