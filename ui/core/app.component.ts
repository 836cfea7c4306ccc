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
import { PLATFORM } from './shell/platform';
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
