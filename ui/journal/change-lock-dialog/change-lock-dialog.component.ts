import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { MatButton } from '@angular/material/button';
import { MAT_DIALOG_DATA, MatDialogActions, MatDialogContent, MatDialogRef, MatDialogTitle } from '@angular/material/dialog';

/** Whose lock the user would take, on which event's journal. */
export interface ChangeLockDialogData {
  eventName: string;
  /** The holder's display name. */
  userWhoLocked: string;
}

/**
 * Asks before the user takes the journal's write lock from another participant. Closes with
 * true ("Schreibzugriff übernehmen"), false ("Abbrechen"), or no value when dismissed another
 * way (Escape). "Abbrechen" takes the focus first, so a stray Enter takes nothing away.
 */
@Component({
  selector: 'app-change-lock-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [MatDialogTitle, MatDialogContent, MatDialogActions, MatButton],
  template: `
    <h2 mat-dialog-title>Schreibzugriff übernehmen</h2>
    <mat-dialog-content>
      <h3 class="title-small">{{ data.eventName }}</h3>
      <p>
        Sie haben aktuell nicht den Schreibzugriff um einen Eintrag in das Einsatztagebuch vorzunehmen. Sie können den
        Schreibzugriff von <b>{{ data.userWhoLocked }}</b> entziehen und selbst übernehmen.
      </p>
    </mat-dialog-content>
    <mat-dialog-actions align="end">
      <button mat-button type="button" cdkFocusInitial (click)="dialogRef.close(false)"> Abbrechen </button>
      <button mat-flat-button type="button" (click)="dialogRef.close(true)"> Schreibzugriff übernehmen </button>
    </mat-dialog-actions>
  `,
})
export class ChangeLockDialogComponent {
  protected readonly data: ChangeLockDialogData = inject(MAT_DIALOG_DATA);
  protected readonly dialogRef: MatDialogRef<ChangeLockDialogComponent, boolean> = inject(MatDialogRef);
}
