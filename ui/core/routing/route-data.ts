/** The overview's path below the organisation: where the empty path and a refused screen lead. */
export const overviewPath = 'dashboard';

/** An access a screen needs: all `methods` (lower case) on `service`, or else all `alternativeMethods`. */
export interface ServiceAccess {
  service: string;
  methods: string[];
  alternativeMethods?: string[];
}

/** How a navigation entry decides that it is active; by default a path below it counts too. */
export interface NavigationMatchOptions {
  exact: boolean;
}

/** What a screen's route declares about the screen. */
export interface RouteData {
  /** Name in the navigation and on the overview; absent on inner routes. */
  name?: string;
  /** Icon ligature; absent on inner routes. */
  icon?: string;
  /** True: every signed-in user may open the screen without an access check. */
  isAllowed: boolean;
  serviceAccesses?: ServiceAccess[];
  options?: NavigationMatchOptions;
}
