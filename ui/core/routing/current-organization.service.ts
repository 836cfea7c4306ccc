import { effect, inject, Injectable, signal, untracked } from '@angular/core';
import { Router, UrlSegment } from '@angular/router';

/**
 * The organisation the user works in. The address follows it: choosing organisation 7 at
 * /5/alarm leads to /7/alarm, where the screen's guards decide again. A choice that a screen
 * may refuse (it holds unsent input) goes the other way: `openInAddress` moves the address
 * first, and the frame makes the organisation current once it is there.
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

  /**
   * Goes to the address of the same screen in another organisation. Resolves to whether the
   * address got there; a screen that keeps the user, or a guard that sends them elsewhere,
   * makes it false. An address that left the choice to the frame ("/0/…") is replaced in the
   * history, not added to it: Back from the chosen organisation's screen leads to where the
   * user came from, not to an address that would choose again and lose what lies ahead.
   */
  async openInAddress(organizationId: number): Promise<boolean> {
    const address = this.router.parseUrl(this.router.url);
    const segments = address.root.children['primary']?.segments;
    const first = segments?.[0];
    if (!segments || !first) return false;
    if (first.path === String(organizationId)) return true;
    const replaceUrl = first.path === '0';
    segments[0] = new UrlSegment(String(organizationId), first.parameters);
    return (await this.router.navigateByUrl(address, { replaceUrl })) === true;
  }

  /** Replaces the address's first path segment with the id, keeping the rest and the query. */
  private showInAddress(organizationId: number): void {
    this.openInAddress(organizationId).catch((error: unknown) => console.error('Failed to show the organisation in the address:', error));
  }
}
