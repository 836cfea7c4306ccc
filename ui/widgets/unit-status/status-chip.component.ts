import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';

import { statusChipLook } from './unit-status';

/**
 * A unit's status on the map: the status code on the status colour, in black or white, whichever
 * reads better on it. A unit without a status, or whose status has no colour, shows " – ".
 */
@Component({
  selector: 'app-status-chip',
  changeDetection: ChangeDetectionStrategy.OnPush,
  styles: `
    :host {
      display: inline-flex;
      flex: none;
    }
    .chip {
      display: inline-flex;
      align-items: center;
      justify-content: center;
      min-width: 1rem;
      height: 1rem;
      padding: 0 0.25rem;
      border-radius: var(--mat-sys-corner-full);
      font: var(--mat-sys-label-small);
      line-height: 1rem;
    }
  `,
  template: `
    @if (hasChip()) {
      <span class="chip" [style.background-color]="look().background" [style.color]="look().text">{{ status() }}</span>
    } @else {
      <span> – </span>
    }
  `,
})
export class StatusChipComponent {
  /** The status code text; "-1" for a unit without a status. */
  readonly status = input.required<string>();
  /** The status colour; "" when it has none. */
  readonly color = input.required<string>();

  protected readonly hasChip = computed(() => this.status() !== '-1' && this.color() !== '');
  protected readonly look = computed(() => statusChipLook(this.color()));
}
