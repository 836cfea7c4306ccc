import { ChangeDetectionStrategy, Component } from '@angular/core';
import { MatProgressSpinner } from '@angular/material/progress-spinner';

/**
 * The progress inside a filled button while its request is on its way, in the place and the
 * size of the button's icon and in the button's text colour (the spinner's own primary colour
 * would vanish on the primary ground). Give it the attribute `matButtonIcon`, so that the
 * button puts it before its label. The button says that it is disabled; the spinner is only
 * shown, not read out.
 */
@Component({
  selector: 'app-sending-indicator',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [MatProgressSpinner],
  host: { class: 'sending-indicator', 'aria-hidden': 'true' },
  styles: `
    :host {
      display: inline-flex;
      margin-inline: -8px 8px;
      --mat-progress-spinner-active-indicator-color: currentColor;
    }
  `,
  template: `<mat-progress-spinner mode="indeterminate" diameter="18" />`,
})
export class SendingIndicatorComponent {}
