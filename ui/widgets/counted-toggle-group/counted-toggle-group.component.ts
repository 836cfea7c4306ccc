import { ChangeDetectionStrategy, Component, input, model } from '@angular/core';
import { MatButtonToggle, MatButtonToggleGroup } from '@angular/material/button-toggle';

/** One button of the group: its value, its text as the screen shows it, and its count. */
export interface CountedToggle<T extends string> {
  value: T;
  label: string;
  /** null while there is nothing to count yet: the badge stays empty and hidden. */
  count: number | null;
}

/**
 * The row of buttons at the top of a screen that chooses one of its views, across the full
 * width with buttons of equal width, each with a count pill after its text. At least 2.75rem
 * high; a screen sets another height through `--counted-toggle-group-height` on the element.
 */
@Component({
  selector: 'app-counted-toggle-group',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [MatButtonToggleGroup, MatButtonToggle],
  styles: `
    :host {
      display: flex;
      flex: none;
      width: 100%;
    }
    .toggle-group {
      flex: 1 1 auto;
      min-height: var(--counted-toggle-group-height, 2.75rem);
    }
    .toggle-group mat-button-toggle {
      flex: 1 1 0;
    }
    .toggle-group ::ng-deep .mat-button-toggle-button {
      height: 100%;
    }
    .count-badge {
      display: inline-block;
      min-width: 1.5rem;
      margin-left: 0.5rem;
      padding: 0 0.375rem;
      border-radius: var(--mat-sys-corner-full);
      background: var(--mat-sys-primary);
      color: var(--mat-sys-on-primary);
      font: var(--mat-sys-label-medium);
      line-height: 1.25rem;
      text-align: center;
    }
    .count-badge:empty {
      visibility: hidden;
    }
  `,
  template: `
    <mat-button-toggle-group
      class="toggle-group"
      [attr.aria-label]="ariaLabel()"
      [value]="value()"
      (change)="value.set($event.value)"
    >
      @for (toggle of toggles(); track toggle.value) {
        <mat-button-toggle [value]="toggle.value">{{ toggle.label }}<span class="count-badge">{{ toggle.count }}</span></mat-button-toggle>
      }
    </mat-button-toggle-group>
  `,
})
export class CountedToggleGroupComponent<T extends string> {
  readonly toggles = input.required<readonly CountedToggle<T>[]>();
  readonly ariaLabel = input.required<string>();
  /** The chosen button's value; a click on another button sets it. */
  readonly value = model.required<T>();
}
