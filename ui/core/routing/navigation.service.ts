import { computed, inject, Injectable } from '@angular/core';
import { injectQuery } from '@tanstack/angular-query-experimental';

import { RbacService, RolesUnavailableError } from '../user/rbac.service';
import { UserRoles } from '../user/user';
import { CurrentOrganizationService } from './current-organization.service';
import { NavigationMatchOptions, ServiceAccess } from './route-data';
import { ORGANIZATION_SCREENS } from './screen-entry';

/** One entry of the navigation: a screen and whether the user may open it. */
export interface NavigationItem {
  path: string;
  name: string;
  icon: string;
  isAllowed: boolean;
  serviceAccesses?: ServiceAccess[];
  options: NavigationMatchOptions;
}

/**
 * The screens the user may open in the current organisation. Its key changes with the
 * organisation and with the role record, so either change reads the list again. Provided once
 * by the signed-in routes, beside the query cache it reads through.
 */
@Injectable()
export class NavigationService {
  private readonly rbac = inject(RbacService);
  private readonly currentOrganization = inject(CurrentOrganizationService);
  private readonly screens = inject(ORGANIZATION_SCREENS);

  readonly rolesHash = computed(() => rolesHash(this.rbac.userRoles()));

  readonly routesQuery = injectQuery(() => {
    const organizationId = this.currentOrganization.currentOrganizationID();
    return {
      queryKey: ['routes', organizationId, this.rolesHash()],
      queryFn: () => this.navigationItems(organizationId),
      // Without roles the list fails at once: the role record's own reading retries, and its
      // arrival changes the key.
      retry: (failures: number, error: Error) => !(error instanceof RolesUnavailableError) && failures < 3,
    };
  });

  private async navigationItems(organizationId: number | null): Promise<NavigationItem[]> {
    if (!organizationId) return [];
    // Without a role record every entry would count as denied: a list that says "no access"
    // when the truth is "not known".
    await this.rbac.rolesReady();
    const items: NavigationItem[] = [];
    for (const screen of this.screens) {
      const { path, name, icon, serviceAccesses, options } = screen;
      const isAllowed = serviceAccesses
        ? await this.rbac.getRequiredAccess(serviceAccesses, organizationId)
        : screen.isAllowed;
      items.push({ path, name, icon, isAllowed, serviceAccesses, options: options ?? { exact: false } });
    }
    return items;
  }
}

/** A 32-bit fingerprint of the role record's JSON text ("null" while there is none). */
export function rolesHash(record: UserRoles | null): number {
  return textHash(JSON.stringify(record));
}

/** For each UTF-16 code: multiply by 31, add the code, wrap to a signed 32-bit integer. */
export function textHash(text: string): number {
  let hash = 0;
  for (let index = 0; index < text.length; index += 1) {
    hash = (Math.imul(hash, 31) + text.charCodeAt(index)) | 0;
  }
  return hash;
}
