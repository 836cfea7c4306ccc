import {
  afterNextRender,
  ChangeDetectionStrategy,
  Component,
  DOCUMENT,
  inject,
  Injector,
} from '@angular/core';
import { MatIconRegistry } from '@angular/material/icon';
import { DomSanitizer } from '@angular/platform-browser';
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
  constructor() {
    inject(MatIconRegistry).addSvgIcon(
      'tw',
      inject(DomSanitizer).bypassSecurityTrustResourceUrl('assets/logo.svg'),
    );
    this.announceReadyAfterFirstPage();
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
