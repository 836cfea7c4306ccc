import { HttpClient } from '@angular/common/http';
import { computed, DestroyRef, effect, inject, Injectable, signal } from '@angular/core';
import { NavigationSkipped, NavigationStart, Router } from '@angular/router';
import { injectQuery } from '@tanstack/angular-query-experimental';
import { filter } from 'rxjs';

import { getChecked } from '../api/checked-answer';
import { ServiceAccess } from '../routing/route-data';
import { UserRoles, userRolesSchema } from './user';
import { UserService } from './user.service';

/** How often the role record is read again while the page is visible. */
const rolesRefetchIntervalMs = 30_000;

/** While no role record has been read, it is read again this often, also after the cache's own retries. */
const rolesRetryIntervalMs = 10_000;

/** How often a check that waits for the first role record looks again. */
const readyPollMs = 100;

/**
 * How long access checks wait for the first role record. Past it they count as denied, and
 * the overview and the navigation say that the permissions could not be loaded, instead of
 * leaving a navigation unfinished and the screens empty without a word.
 */
export const rolesWaitBoundMs = 10_000;

/** Why an access check ended without a role record. */
export class RolesUnavailableError extends Error {
  constructor() {
    super('the user\'s roles could not be loaded');
    this.name = 'RolesUnavailableError';
  }
}

/**
 * The signed-in user's roles per organisation and the access checks built on them. The
 * record is read again on focus, on reconnect, every 30 s while visible and at every
 * navigation, so a change of roles on the service shows without a new sign-in. Provided once
 * by the signed-in routes, beside the query cache it reads through.
 */
@Injectable()
export class RbacService {
  private readonly http = inject(HttpClient);
  private readonly userService = inject(UserService);

  private readonly rolesQuery = injectQuery(() => ({
    queryKey: ['userRoles', this.userService.loggedInUser()?.id],
    queryFn: () => getChecked(this.http, '/api/v1/rbac/user', userRolesSchema),
    refetchInterval: (query: { state: { data: UserRoles | undefined } }) =>
      query.state.data === undefined ? rolesRetryIntervalMs : rolesRefetchIntervalMs,
  }));

  /** The current role record; null until the first successful read. */
  readonly userRoles = computed<UserRoles | null>(() => this.rolesQuery.data() ?? null);

  /** Whether a wait for the first role record has passed its bound. */
  private readonly waitExpired = signal(false);
  /**
   * True while no role record is there although checks have waited for it past the bound:
   * the screens then say so and offer `retry`. Reading goes on in the background meanwhile,
   * and the first record ends this state by itself.
   */
  readonly rolesUnavailable = computed(() => this.waitExpired() && this.userRoles() === null);

  /** The one wait for the first role record that every check shares. */
  private rolesWait: Promise<void> | null = null;

  constructor() {
    const subscription = inject(Router)
      .events.pipe(filter((event) => event instanceof NavigationStart || event instanceof NavigationSkipped))
      .subscribe(() => void this.rolesQuery.refetch());
    inject(DestroyRef).onDestroy(() => subscription.unsubscribe());
    // A record ends an expired wait, so that a later change of user waits afresh.
    effect(() => {
      if (this.userRoles() !== null) this.waitExpired.set(false);
    });
  }

  /** The user asks for the roles again: checks wait anew, and the record is read at once. */
  retry(): Promise<unknown> {
    this.waitExpired.set(false);
    return this.rolesQuery.refetch();
  }

  /** Whether the roles in the organisation allow every one of `methods` on `service`. */
  hasRoleForAuthorization(service: string, methods: readonly string[], organizationId: number): Promise<boolean> {
    return this.whenReady(() => rolesAllow(this.userRoles(), service, methods, organizationId));
  }

  /**
   * Whether every access of the list is met in the organisation, each by its `methods` or
   * else by its `alternativeMethods`. An empty list grants nothing; a failed check denies.
   */
  async getRequiredAccess(
    serviceAccesses: readonly ServiceAccess[] | null | undefined,
    organizationId: number | null | undefined,
  ): Promise<boolean> {
    if (organizationId === null || organizationId === undefined || !serviceAccesses?.length) return false;
    const results = await Promise.all(
      serviceAccesses.map(async (access) => {
        try {
          if (access.methods.length === 0) return false;
          if (await this.hasRoleForAuthorization(access.service, access.methods, organizationId)) return true;
          return access.alternativeMethods
            ? await this.hasRoleForAuthorization(access.service, access.alternativeMethods, organizationId)
            : false;
        } catch (error) {
          console.error(`Failed checking access for ${access.service}:`, error);
          return false;
        }
      }),
    );
    return results.every(Boolean);
  }

  /**
   * Runs `action` once a role record has been read; until then looks again every 100 ms.
   * Fails with `RolesUnavailableError` when no record arrives within the bound, and at once
   * while the roles count as unavailable.
   */
  async whenReady<T>(action: () => T | PromiseLike<T>): Promise<T> {
    await this.rolesReady();
    return action();
  }

  /** Fulfilled once a role record is there; see `whenReady`. */
  rolesReady(): Promise<void> {
    if (this.userRoles() !== null) return Promise.resolve();
    if (this.waitExpired()) return Promise.reject(new RolesUnavailableError());
    this.rolesWait ??= new Promise<void>((resolve, reject) => {
      let looksLeft = Math.ceil(rolesWaitBoundMs / readyPollMs);
      const look = () => {
        if (this.userRoles() !== null || looksLeft === 0) {
          this.rolesWait = null;
          if (this.userRoles() !== null) {
            resolve();
          } else {
            this.waitExpired.set(true);
            reject(new RolesUnavailableError());
          }
          return;
        }
        looksLeft -= 1;
        setTimeout(look, readyPollMs);
      };
      look();
    });
    return this.rolesWait;
  }
}

/**
 * The role rule the service enforces: only roles of the organisation count, an access entry
 * without endpoints grants nothing, and every asked method must be granted. Asking for no
 * method at all is denied, so an empty list can never stand in for a real access.
 */
export function rolesAllow(
  record: UserRoles | null,
  service: string,
  methods: readonly string[],
  organizationId: number,
): boolean {
  if (!record?.roles || methods.length === 0) return false;
  const granted = new Map<string, Set<string>>();
  for (const role of record.roles) {
    if (role.associatedOrganizationID !== organizationId) continue;
    for (const access of role.role_access ?? []) {
      for (const endpoint of access.endpoints ?? []) {
        const set = granted.get(endpoint) ?? new Set<string>();
        for (const method of access.methods ?? []) set.add(method);
        granted.set(endpoint, set);
      }
    }
  }
  if (granted.size === 0) return false;
  const allowed = granted.get(service);
  return allowed !== undefined && methods.every((method) => allowed.has(method));
}
