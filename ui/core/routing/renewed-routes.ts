import { ActivatedRouteSnapshot, BaseRouteReuseStrategy, Data } from '@angular/router';

/**
 * Route data of a page that must start afresh on every visit, also when the address only
 * differs in its query or not at all: the pages that take an answer from the address.
 */
export const renewedOnEveryVisit: Data = { renewedOnEveryVisit: true };

/** The router's usual reuse, except for the pages marked `renewedOnEveryVisit`. */
export class RenewingRouteReuseStrategy extends BaseRouteReuseStrategy {
  override shouldReuseRoute(future: ActivatedRouteSnapshot, current: ActivatedRouteSnapshot): boolean {
    return super.shouldReuseRoute(future, current) && future.data['renewedOnEveryVisit'] !== true;
  }
}
