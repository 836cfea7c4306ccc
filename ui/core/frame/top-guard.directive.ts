import { Directive, ElementRef, inject } from '@angular/core';

import { RefreshService } from './refresh.service';

/**
 * Put on a screen's scrolling element: a pull starts a refresh only while that element is
 * scrolled to its top. The element's own overscroll is switched off so that the pull gesture
 * belongs to the frame's pull-to-refresh container.
 */
@Directive({
  // The attribute name is shared by every screen of the frame.
  // eslint-disable-next-line @angular-eslint/directive-selector
  selector: '[topGuard]',
  host: { '(scroll)': 'onScroll()' },
})
export class TopGuardDirective {
  private readonly element: HTMLElement = inject(ElementRef).nativeElement;
  private readonly refresh = inject(RefreshService);

  /** Screens start at their top, where their registration has already allowed pulling. */
  private lastScrollTop = 0;

  constructor() {
    this.element.style.overscrollBehavior = 'none';
  }

  protected onScroll(): void {
    const scrollTop = this.element.scrollTop;
    if (scrollTop !== this.lastScrollTop) {
      this.lastScrollTop = scrollTop;
      this.refresh.enabled.set(scrollTop === 0);
    }
  }
}
