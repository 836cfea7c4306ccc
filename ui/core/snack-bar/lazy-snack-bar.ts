import { DestroyRef, EnvironmentInjector, inject, Injectable } from '@angular/core';
import type { MatSnackBar, MatSnackBarConfig, MatSnackBarRef, TextOnlySnackBar } from '@angular/material/snack-bar';

/**
 * The snackbar of the whole user interface, loaded with its overlay when the first message is
 * shown: most starts show none, and the first screen need not wait for it.
 */
@Injectable({ providedIn: 'root' })
export class LazySnackBar {
  private readonly injector = inject(EnvironmentInjector);
  private snackBarClass: Promise<typeof MatSnackBar> | undefined;
  private gone = false;

  constructor() {
    inject(DestroyRef).onDestroy(() => (this.gone = true));
  }

  /**
   * Shows a message as `MatSnackBar.open` does, once the snackbar has loaded. A message whose
   * page has ended meanwhile is dropped: the answer is then null.
   */
  async open(message: string, action = '', config?: MatSnackBarConfig): Promise<MatSnackBarRef<TextOnlySnackBar> | null> {
    this.snackBarClass ??= import('@angular/material/snack-bar').then(({ MatSnackBar }) => MatSnackBar);
    const snackBarType = await this.snackBarClass.catch((error: unknown) => {
      // A later message tries to load it again.
      this.snackBarClass = undefined;
      throw error;
    });
    return this.gone ? null : this.injector.get(snackBarType).open(message, action, config);
  }
}
