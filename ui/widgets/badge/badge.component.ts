import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';

import { colouredLook, sectionTint, whiteText } from '../../core/colour/text-colour';

/**
 * A small coloured chip of a symbol and a name, as a severity is shown: black or white text,
 * whichever reads better on the colour. A colour that cannot be read gets white text.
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
    .tw-badge-text {
      font-weight: 500;
    }
  `,
  template: `
    <span class="tw-badge" [style.background-color]="look().background">
      <span class="tw-badge-symbol" [style.color]="look().text" [style.background-color]="symbolTint()">{{ icon() }}</span>
      <span class="tw-badge-text" [style.color]="look().text">{{ name() }}</span>
    </span>
  `,
})
export class BadgeComponent {
  readonly icon = input.required<string>();
  readonly name = input.required<string>();
  readonly color = input.required<string>();

  protected readonly look = computed(() => colouredLook(this.color(), whiteText));
  protected readonly symbolTint = computed(() => sectionTint(this.look()));
}
