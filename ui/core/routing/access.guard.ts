import { inject, Injector } from '@angular/core';
import { CanActivateFn, Router, UrlTree } from '@angular/router';

import { overviewPath, RouteData } from './route-data';

/**
 * Lets a screen open only when the user's roles grant its accesses in the organisation of
 * the address. Without access the user goes back to the organisation's overview; without an
 * organisation in the address to the sign-in page, which sends a signed-in user on. The
 * role service comes with the signed-in routes; the features name this guard in their route
 * declarations, which the program's entry loads at once, so it is looked up only when needed.
 */
export const accessGuard: CanActivateFn = async (route, state) => {
  const router = inject(Router);
  const injector = inject(Injector);
  const { isAllowed, serviceAccesses } = route.data as Partial<RouteData>;

  if (isAllowed === true && !serviceAccesses) return true;
  const organizationId = organizationIdOf(router.parseUrl(state.url));
  if (!serviceAccesses || !organizationId) {
    void router.navigateByUrl('/login');
    return false;
  }
  const { RbacService } = await import('../user/rbac.service');
  if (await injector.get(RbacService).getRequiredAccess(serviceAccesses, organizationId)) return true;
  void router.navigate([String(organizationId), overviewPath]);
  return false;
};

/** The organisation id of an address: the leading digits of its first path segment, or null. */
export function organizationIdOf(address: UrlTree): number | null {
  return organizationIdOfSegment(address.root.children['primary']?.segments[0]?.path);
}

/** The leading digits of an address's first path segment as a number, or null without any. */
export function organizationIdOfSegment(segment: string | null | undefined): number | null {
  const digits = /^\d+/.exec(segment ?? '');
  return digits ? Number(digits[0]) : null;
}
