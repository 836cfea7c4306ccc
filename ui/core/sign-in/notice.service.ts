import { inject, Injectable } from '@angular/core';

import { LazySnackBar } from '../snack-bar/lazy-snack-bar';

/** The sign-in's short messages at the bottom of the window. */
@Injectable({ providedIn: 'root' })
export class NoticeService {
  private readonly snackBar = inject(LazySnackBar);

  info(message: string, action: string): void {
    void this.snackBar.open(message, action, { duration: 3000 });
  }

  /** Stays until the user acknowledges it with the action: for what must not pass unread. */
  lasting(message: string, action: string): void {
    void this.snackBar.open(message, action);
  }

  error(message: string, action: string): void {
    void this.snackBar.open(message, action, { duration: 5000, panelClass: 'mat-snackbar-error' });
  }
}
