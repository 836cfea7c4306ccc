import {
  afterNextRender,
  ChangeDetectionStrategy,
  Component,
  DOCUMENT,
  inject,
  Injector,
} from '@angular/core';
import {
  Event as RouterEvent,
  NavigationCancel,
  NavigationEnd,
  NavigationError,
  NavigationSkipped,
  Router,
  RouterOutlet,
} from '@angular/router';
import { filter, take } from 'rxjs';

import { loadAuthService } from './auth/load-auth-service';
import { browserServiceUrl } from './browser-service-url';
import { deepLinkPath } from './deep-link';
import { Platform, PLATFORM } from './shell/platform';
import { LazySnackBar } from './snack-bar/lazy-snack-bar';
import { StorageService } from './storage/storage.service';
import { UpdateNotifierService } from './update/update-notifier.service';

const settlesNavigation = (event: RouterEvent) =>
  event instanceof NavigationEnd ||
  event instanceof NavigationCancel ||
  event instanceof NavigationError ||
  event instanceof NavigationSkipped;

@Component({
  selector: 'app-root',
  imports: [RouterOutlet],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'block h-full w-full' },
  template: '<router-outlet />',
})
export class AppComponent {
  private readonly document = inject(DOCUMENT);
  private readonly snackBar = inject(LazySnackBar);
  private readonly injector = inject(Injector);

  constructor() {
    const platform = inject(PLATFORM);
    this.startSignIn(
      platform.userChoosesService
        ? inject(StorageService).getBaseUrl()
        : Promise.resolve(browserServiceUrl(this.document.location.origin)),
    );
    // The notifier decides itself whether this page can update anything.
    inject(UpdateNotifierService).init();
    void this.followDeepLinks(platform);
    this.announceReadyAfterFirstPage();
  }

  /**
   * Sets the sign-in client up for the service address without waiting for it; the client
   * loads while the address is read. Its failures are reported by the sign-in service itself
   * (console, snackbar, sign-in page).
   */
  private startSignIn(serviceUrl: Promise<string>): void {
    Promise.all([serviceUrl, loadAuthService(this.injector)])
      .then(([address, auth]) => auth.init(address))
      .catch(() => undefined);
  }

  /**
   * Every link of the program's scheme loads the document anew at the linked path, query
   * string included: this is how the sign-in answer reaches the sign-in client.
   */
  private async followDeepLinks(platform: Platform): Promise<void> {
    try {
      await platform.onDeepLink((link) => (this.document.location.href = deepLinkPath(link)));
    } catch (error) {
      console.error('Error setting up URL handler:', error);
      void this.snackBar.open('Fehler beim Einrichten der URL-Verarbeitung.', 'OK', { duration: 5000 });
    }
  }

  /**
   * Sets data-app-ready="true" on <html> once the first navigation has settled and its page
   * has been drawn, so that whoever drives the window knows no start-up load is pending.
   */
  private announceReadyAfterFirstPage(): void {
    const document = inject(DOCUMENT);
    const injector = inject(Injector);
    inject(Router)
      .events.pipe(filter(settlesNavigation), take(1))
      .subscribe(() =>
        afterNextRender(() => document.documentElement.setAttribute('data-app-ready', 'true'), {
          injector,
        }),
      );
  }
}
