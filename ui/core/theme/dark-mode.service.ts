import { DestroyRef, DOCUMENT, inject, Injectable, Signal, signal } from '@angular/core';

const PREFERS_DARK = '(prefers-color-scheme: dark)';

/** Whether the operating system prefers a dark colour scheme, following each change at once. */
@Injectable({ providedIn: 'root' })
export class DarkModeService {
  /** False where the page cannot ask (no matchMedia). */
  readonly systemPrefersDarkMode: Signal<boolean>;

  constructor() {
    const query = inject(DOCUMENT).defaultView?.matchMedia?.(PREFERS_DARK);
    const prefersDark = signal(query?.matches ?? false);
    if (query) {
      const follow = () => prefersDark.set(query.matches);
      query.addEventListener('change', follow);
      inject(DestroyRef).onDestroy(() => query.removeEventListener('change', follow));
    }
    this.systemPrefersDarkMode = prefersDark.asReadonly();
  }
}
