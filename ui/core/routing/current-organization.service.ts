import { effect, inject, Injectable, signal, untracked } from '@angular/core';
import { Router, UrlSegment } from '@angular/router';

/**
 * The organisation the user works in. The address follows it: choosing organisation 7 at
 * /5/alarm leads to /7/alarm, where the screen's guards decide again.
 */
@Injectable({ providedIn: 'root' })
export class CurrentOrganizationService {
  private readonly router = inject(Router);

  /** The current organisation's id: 0 at start, null when the address names none. */
  readonly currentOrganizationID = signal<number | null>(0);

  constructor() {
    effect(() => {
      const organizationId = this.currentOrganizationID();
      if (organizationId) untracked(() => this.showInAddress(organizationId));
    });
  }

  /** Replaces the address's first path segment with the id, keeping the rest and the query. */
  private showInAddress(organizationId: number): void {
    const address = this.router.parseUrl(this.router.url);
    const segments = address.root.children['primary']?.segments;
    const first = segments?.[0];
    if (!segments || !first || first.path === String(organizationId)) return;
    segments[0] = new UrlSegment(String(organizationId), first.parameters);
    void this.router.navigateByUrl(address);
  }
}
