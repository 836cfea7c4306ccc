import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';

import { calculateColor } from './badge-text-color';

/**
 * A small coloured chip of a symbol and a name, as a severity is shown. The text colour
 * follows the background so that both stay readable.
 */
@Component({
  selector: 'tw-badge',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'inline-flex' },
  styles: `
    .tw-badge {
      display: inline-flex;
      align-items: stretch;
      height: 2rem;
      width: max-content;
      border: 0.125rem solid rgba(0, 0, 0, 0.3);
      border-radius: 0.25rem;
      font-size: 0.875rem;
      line-height: 1;
      overflow: hidden;
    }
    .tw-badge-symbol,
    .tw-badge-text {
      display: flex;
      align-items: center;
      padding: 0 0.5rem;
    }
    .tw-badge-symbol {
      background-color: #0003;
    }
    .tw-badge-text {
      font-weight: 500;
    }
  `,
  template: `
    <span class="tw-badge" [style.background-color]="color()">
      <span class="tw-badge-symbol" [style.color]="textColor()">{{ icon() }}</span>
      <span class="tw-badge-text" [style.color]="textColor()">{{ name() }}</span>
    </span>
  `,
})
export class BadgeComponent {
  readonly icon = input.required<string>();
  readonly name = input.required<string>();
  readonly color = input.required<string>();

  protected readonly textColor = computed(() => calculateColor(this.color()));
}
