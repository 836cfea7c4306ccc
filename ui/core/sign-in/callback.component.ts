import { ChangeDetectionStrategy, Component, DestroyRef, effect, inject, signal } from '@angular/core';
import { MatProgressSpinner } from '@angular/material/progress-spinner';
import { Router } from '@angular/router';

import { AuthService } from '../auth/auth.service';
import { loggableError } from '../auth/sign-in-failure';

/** After this long without a token the page offers to sign in again. */
export const callbackHintDelayMs = 10_000;

/** Where the user waits while the sign-in client completes a sign-in from the page's address. */
@Component({
  selector: 'app-callback',
  imports: [MatProgressSpinner],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'flex h-full w-full flex-col items-center justify-center gap-4 p-4' },
  template: `
    @if (isLoading()) {
      <mat-progress-spinner mode="indeterminate" />
    }
    @if (showTimeoutHint()) {
      <p class="m-0 text-center">
        Das dauert länger als erwartet.
        <a
          href=""
          class="font-bold text-primary underline transition-colors duration-300 hover:text-blue-600"
          (click)="$event.preventDefault(); abort()"
          >Erneut anmelden</a
        >
      </p>
    }
  `,
})
export class CallbackComponent {
  private readonly auth = inject(AuthService);
  private readonly router = inject(Router);

  readonly isLoading = signal(true);
  readonly showTimeoutHint = signal(false);

  constructor() {
    const hintTimer = setTimeout(() => this.showTimeoutHint.set(true), callbackHintDelayMs);
    // The sign-in service takes the answer with a new document; one that arrives without
    // (a link followed inside the running page) is taken here. It is used once either way.
    this.auth.takeSignInAnswer().catch((error: unknown) => console.error('Failed to take the sign-in answer:', loggableError(error)));
    inject(DestroyRef).onDestroy(() => clearTimeout(hintTimer));
    // The sign-in may have completed before this page was created: the state, not the event.
    let left = false;
    effect(() => {
      if (left || this.auth.receivedTokens() === 0) return;
      left = true;
      clearTimeout(hintTimer);
      void this.router.navigate(['/']);
    });
  }

  abort(): void {
    this.auth.logout();
  }
}
