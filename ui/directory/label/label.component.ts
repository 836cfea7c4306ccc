import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';
import { MatIcon } from '@angular/material/icon';

import { calculateColor } from './label-text-color';

/** A label as a small coloured chip; a pausable label begins with a switch mark. */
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
      background: #0003;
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
    <div class="label" [style.background-color]="color()" [style.color]="textColor()" [style.font-size]="fontSize()">
      @if (pauseable()) {
        <span class="indicator"><mat-icon>toggle_on</mat-icon></span>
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

  protected readonly textColor = computed(() => calculateColor(this.color()));
}
