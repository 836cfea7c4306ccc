import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { MatButton } from '@angular/material/button';
import { MAT_DIALOG_DATA, MatDialogActions, MatDialogContent, MatDialogRef, MatDialogTitle } from '@angular/material/dialog';

import { OneAtATime } from '../../core/in-flight/one-at-a-time';
import { SendingIndicatorComponent } from '../../core/in-flight/sending-indicator.component';

/** What the confirmation asks about, and what confirming sets off. */
export interface ConfirmDialogData {
  /** The heading: the name of what is about to be set off. */
  title: string;
  /** Sets it off; the dialog stays until this has ended. */
  confirmed: () => Promise<unknown>;
}

/**
 * Asks before an alarm goes out. "Bestätigen" sets it off and stays, disabled with a spinner,
 * until the service has answered: a second click or Enter meanwhile sends nothing, and there
 * is nothing to cancel (a sent request runs to its end), so "Abbrechen", Escape and a click
 * beside it wait as well. Closes with true once set off, with false ("Abbrechen"), or with no
 * value when dismissed otherwise; only true has set anything off.
 * The first button takes the focus when it opens, so Enter on a dialog that came up by
 * mistake cancels rather than alarms.
 */
@Component({
  selector: 'app-confirm-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [MatDialogTitle, MatDialogContent, MatDialogActions, MatButton, SendingIndicatorComponent],
  template: `
    <h2 mat-dialog-title>{{ data.title }}</h2>
    <mat-dialog-content>Wollen Sie diesen Alarm sicher auslösen?</mat-dialog-content>
    <mat-dialog-actions align="end">
      <button mat-button type="button" [disabled]="sending.running()" (click)="dialogRef.close(false)">Abbrechen</button>
      <button
        mat-flat-button
        type="button"
        [disabled]="sending.running()"
        [disabledInteractive]="sending.running()"
        (click)="confirm()"
      >
        @if (sending.running()) {
          <app-sending-indicator matButtonIcon />
        }
        Bestätigen
      </button>
    </mat-dialog-actions>
  `,
})
export class ConfirmDialogComponent {
  protected readonly data: ConfirmDialogData = inject(MAT_DIALOG_DATA);
  protected readonly dialogRef: MatDialogRef<ConfirmDialogComponent, boolean> = inject(MatDialogRef);
  /** The alarm on its way: a second press sends nothing until its answer is in. */
  readonly sending = new OneAtATime();

  protected confirm(): Promise<void> {
    return this.sending.run(async () => {
      this.dialogRef.disableClose = true;
      try {
        await this.data.confirmed();
      } finally {
        this.dialogRef.close(true);
      }
    });
  }
}
