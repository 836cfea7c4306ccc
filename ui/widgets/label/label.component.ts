import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';
import { MatIcon } from '@angular/material/icon';

import { colouredLook, sectionTint, whiteText } from '../../core/colour/text-colour';

/**
 * A label as a small coloured chip, in black or white text, whichever reads better on its
 * colour (white when the colour cannot be read); a pausable label begins with a switch mark.
 */
@Component({
  selector: 'tw-label',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [MatIcon],
  styles: `
    :host {
      display: flex;
    }
    .label {
      display: flex;
      align-items: stretch;
      overflow: hidden;
      border: max(2px, 0.15em) solid rgba(0, 0, 0, 0.3);
      border-radius: 0.3em;
    }
    .indicator,
    .name {
      display: flex;
      align-items: center;
      padding: 0.2em 0.5em;
    }
    .indicator {
      border-radius: 0.15em 0 0 0.15em;
    }
    .indicator mat-icon {
      width: 1em;
      height: 1em;
      font-size: 120%;
      line-height: 1em;
      opacity: 0.5;
    }
    .name {
      font-weight: 700;
      white-space: nowrap;
    }
  `,
  template: `
    <div class="label" [style.background-color]="look().background" [style.color]="look().text" [style.font-size]="fontSize()">
      @if (pauseable()) {
        <span class="indicator" [style.background-color]="indicatorTint()"><mat-icon>toggle_on</mat-icon></span>
      }
      <span class="name">{{ name() }}</span>
    </div>
  `,
})
export class LabelComponent {
  readonly name = input('');
  readonly color = input('#000000');
  /** A CSS size. */
  readonly fontSize = input('100%');
  readonly pauseable = input(false);

  protected readonly look = computed(() => colouredLook(this.color(), whiteText));
  protected readonly indicatorTint = computed(() => sectionTint(this.look()));
}
