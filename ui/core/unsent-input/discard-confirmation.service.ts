import { inject, Injectable } from '@angular/core';
import { MatDialog } from '@angular/material/dialog';
import { firstValueFrom } from 'rxjs';

import { DiscardInputDialogComponent } from './discard-input-dialog.component';

/**
 * Asks whether input that was not sent may be thrown away. While the question is open, a
 * second way out (another link arriving) gets the same answer instead of a second dialog.
 */
@Injectable({ providedIn: 'root' })
export class DiscardConfirmation {
  private readonly dialog = inject(MatDialog);
  private pending: Promise<boolean> | null = null;

  /** True only when the user chose to discard; Escape, "Abbrechen" or a click beside it keep the input. */
  mayDiscard(): Promise<boolean> {
    this.pending ??= this.ask().finally(() => (this.pending = null));
    return this.pending;
  }

  private async ask(): Promise<boolean> {
    const dialog = this.dialog.open<DiscardInputDialogComponent, void, boolean>(DiscardInputDialogComponent, {
      role: 'alertdialog',
      // The question belongs to the navigation that raised it, not to the screen being left.
      closeOnNavigation: false,
    });
    return (await firstValueFrom(dialog.afterClosed(), { defaultValue: undefined })) === true;
  }
}
