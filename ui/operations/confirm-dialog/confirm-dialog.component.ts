import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { MatButton } from '@angular/material/button';
import { MAT_DIALOG_DATA, MatDialogActions, MatDialogContent, MatDialogRef, MatDialogTitle } from '@angular/material/dialog';

/** What the confirmation asks about. */
export interface ConfirmDialogData {
  /** The heading: the name of what is about to be set off. */
  title: string;
}

/**
 * Asks before an alarm goes out. Closes with true ("Bestätigen"), false ("Abbrechen"), or no
 * value when dismissed otherwise (Escape, a click beside it); only true may set anything off.
 * The first button takes the focus when it opens, so Enter on a dialog that came up by
 * mistake cancels rather than alarms.
 */
@Component({
  selector: 'app-confirm-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [MatDialogTitle, MatDialogContent, MatDialogActions, MatButton],
  template: `
    <h2 mat-dialog-title>{{ data.title }}</h2>
    <mat-dialog-content>Wollen Sie diesen Alarm sicher auslösen?</mat-dialog-content>
    <mat-dialog-actions align="end">
      <button mat-button type="button" (click)="dialogRef.close(false)">Abbrechen</button>
      <button mat-flat-button type="button" (click)="dialogRef.close(true)">Bestätigen</button>
    </mat-dialog-actions>
  `,
})
export class ConfirmDialogComponent {
  protected readonly data: ConfirmDialogData = inject(MAT_DIALOG_DATA);
  protected readonly dialogRef: MatDialogRef<ConfirmDialogComponent, boolean> = inject(MatDialogRef);
}
