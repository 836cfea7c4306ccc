import { ChangeDetectionStrategy, Component, computed, input, output } from '@angular/core';

import { UnitGroup, uncategorisedId } from './unit-groups';

/**
 * The units to choose from, by category in one grid: each category's name heads its row, the
 * units without a category come first without a heading. A unit is a toggle button; chosen
 * ones turn to the success colours. Drawn with plain elements, as an organisation may have
 * thousands of units.
 */
@Component({
  selector: 'app-unit-grid',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'block' },
  styles: `
    .unit {
      min-height: 3rem;
      padding: 0 0.75rem;
      font-size: 1rem;
    }
    .unit:focus-visible {
      outline: 2px solid var(--mat-sys-primary);
      outline-offset: 2px;
    }
    /* Unlike the filled icons elsewhere, the check boxes are drawn as outlines. */
    .check {
      font-size: 1.5rem;
      font-variation-settings:
        'FILL' 0,
        'wght' 400,
        'GRAD' 0,
        'opsz' 24;
    }
  `,
  template: `
    @if (hasUnits()) {
      <div class="grid grid-cols-1 gap-4 sm:grid-cols-2 md:grid-cols-3 lg:grid-cols-4">
        @for (group of groups(); track group.category.id) {
          @if (group.category.id !== uncategorisedId) {
            <h2 class="title-medium col-span-full m-0">{{ group.category.name }}</h2>
          }
          @for (unit of group.units; track unit.id) {
            @let chosen = selected().has(unit.id);
            <button
              type="button"
              class="unit flex w-full min-w-0 cursor-pointer items-center gap-2 rounded-xl border-0 text-left"
              [class]="chosen ? 'bg-success-container text-on-success-container' : 'bg-surface-container text-on-surface'"
              [attr.aria-pressed]="chosen"
              (click)="unitToggle.emit(unit.id)"
            >
              <span class="check material-symbols-outlined-variable" aria-hidden="true">{{
                chosen ? 'check_box_checked' : 'check_box_outline_blank'
              }}</span>
              <span class="min-w-0 truncate">{{ unit.name }}</span>
            </button>
          }
        }
      </div>
    } @else {
      <p class="m-0 rounded-2xl bg-primary-container p-4 text-on-primary-container">Es sind keine alarmierbaren Einheiten vorhanden.</p>
    }
  `,
})
export class UnitGridComponent {
  readonly groups = input.required<UnitGroup[]>();
  /** The ids of the chosen units. */
  readonly selected = input.required<ReadonlySet<number>>();
  /** A unit was pressed: choose it, or unchoose it if it was chosen. */
  readonly unitToggle = output<number>();

  protected readonly uncategorisedId = uncategorisedId;
  protected readonly hasUnits = computed(() => this.groups().some((group) => group.units.length > 0));
}
