import { ChangeDetectionStrategy, Component, computed, ElementRef, inject, input, output, signal } from '@angular/core';

import { UnitGroup, uncategorisedId } from './unit-groups';

/**
 * The units to choose from, by category in one grid: each category's name heads its row, the
 * units without a category come first without a heading. A unit is a toggle button; chosen
 * ones turn to the success colours. Drawn with plain elements, as an organisation may have
 * thousands of units.
 *
 * The grid is one stop of the Tab key, however many units it holds: the arrow keys move
 * between the units (left and right in reading order, up and down to the unit below or above),
 * Home and End to the first and last, and Space or Enter press the unit. Otherwise the event
 * field would lie thousands of Tab presses away.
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
      <div
        class="grid grid-cols-1 gap-4 sm:grid-cols-2 md:grid-cols-3 lg:grid-cols-4"
        role="group"
        aria-label="Einheiten"
        (keydown)="moveFocus($event)"
      >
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
              [attr.tabindex]="unit.id === tabStop() ? 0 : -1"
              (focus)="focusedUnit.set(unit.id)"
              (click)="unitToggle.emit(unit.id)"
            >
              <!-- The bundled font has no "check_box_checked" ligature; "check_box" is the ticked box. -->
              <span class="check material-symbols-outlined-variable" aria-hidden="true">{{
                chosen ? 'check_box' : 'check_box_outline_blank'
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

  private readonly element: HTMLElement = inject(ElementRef).nativeElement;
  /** The unit that had the focus last; the grid's Tab stop while it is still offered. */
  protected readonly focusedUnit = signal<number | null>(null);
  protected readonly tabStop = computed(() => {
    const units = this.groups().flatMap((group) => group.units);
    const focused = this.focusedUnit();
    return units.some((unit) => unit.id === focused) ? focused : (units[0]?.id ?? null);
  });

  protected moveFocus(event: KeyboardEvent): void {
    const buttons = [...this.element.querySelectorAll<HTMLButtonElement>('button.unit')];
    const current = buttons.indexOf(event.target as HTMLButtonElement);
    if (current < 0) return;
    const target = this.targetOf(event.key, buttons, current);
    if (target === undefined) return;
    event.preventDefault();
    buttons[target].focus();
  }

  /** Where a key moves the focus from the unit at `current`; undefined for other keys. */
  private targetOf(key: string, buttons: HTMLButtonElement[], current: number): number | undefined {
    switch (key) {
      case 'ArrowRight':
        return Math.min(current + 1, buttons.length - 1);
      case 'ArrowLeft':
        return Math.max(current - 1, 0);
      case 'Home':
        return 0;
      case 'End':
        return buttons.length - 1;
      case 'ArrowDown':
        return nearestInNextRow(buttons, current, 1) ?? current;
      case 'ArrowUp':
        return nearestInNextRow(buttons, current, -1) ?? current;
      default:
        return undefined;
    }
  }
}

/**
 * The unit in the nearest row below (`direction` 1) or above (-1) whose column is closest to
 * that of the unit at `current`, as the grid lays them out at the window's width.
 */
function nearestInNextRow(buttons: HTMLButtonElement[], current: number, direction: 1 | -1): number | undefined {
  const here = buttons[current].getBoundingClientRect();
  let best: { index: number; rowDistance: number; columnDistance: number } | undefined;
  for (let index = current + direction; index >= 0 && index < buttons.length; index += direction) {
    const box = buttons[index].getBoundingClientRect();
    const rowDistance = (box.top - here.top) * direction;
    if (rowDistance <= 0) continue;
    // Rows only get farther away from here on; past the first one found nothing is closer.
    if (best && rowDistance > best.rowDistance) break;
    const columnDistance = Math.abs(box.left - here.left);
    if (!best || columnDistance < best.columnDistance) best = { index, rowDistance, columnDistance };
  }
  return best?.index;
}
