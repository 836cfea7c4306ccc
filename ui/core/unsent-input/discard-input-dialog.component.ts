import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { MatButton } from '@angular/material/button';
import { MatDialogActions, MatDialogRef, MatDialogTitle } from '@angular/material/dialog';

/**
 * The question before a screen with unsent input is left. "Abbrechen" takes the focus first:
 * a stray Enter, like Escape, keeps what was typed.
 */
@Component({
  selector: 'app-discard-input-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [MatDialogTitle, MatDialogActions, MatButton],
  template: `
    <h2 mat-dialog-title>Ungesendete Eingaben verwerfen?</h2>
    <mat-dialog-actions align="end">
      <button mat-button type="button" cdkFocusInitial (click)="dialogRef.close(false)">Abbrechen</button>
      <button mat-flat-button type="button" (click)="dialogRef.close(true)">Verwerfen</button>
    </mat-dialog-actions>
  `,
})
export class DiscardInputDialogComponent {
  protected readonly dialogRef: MatDialogRef<DiscardInputDialogComponent, boolean> = inject(MatDialogRef);
}
