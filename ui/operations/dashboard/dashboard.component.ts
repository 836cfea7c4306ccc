import { ChangeDetectionStrategy, Component, computed, DestroyRef, inject } from '@angular/core';
import { MatCard, MatCardAvatar, MatCardHeader, MatCardTitle } from '@angular/material/card';
import { MatRipple } from '@angular/material/core';
import { MatIcon } from '@angular/material/icon';
import { RouterLink } from '@angular/router';

import { RefreshService } from '../../core/frame/refresh.service';
import { TopGuardDirective } from '../../core/frame/top-guard.directive';
import { QueryErrorComponent } from '../../core/query-state/query-error.component';
import { CurrentOrganizationService } from '../../core/routing/current-organization.service';
import { NavigationItem, NavigationService } from '../../core/routing/navigation.service';
import { RolesUnavailableComponent } from '../../core/routing/roles-unavailable.component';
import { overviewPath } from '../../core/routing/route-data';
import { RbacService } from '../../core/user/rbac.service';

/**
 * The landing screen of an organisation: one card for each other screen the user may open
 * there, in the order of the navigation. The cards follow the navigation list, which is read
 * again when the organisation or the user's roles change.
 */
@Component({
  selector: 'app-dashboard',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [RouterLink, MatCard, MatCardHeader, MatCardAvatar, MatCardTitle, MatIcon, MatRipple, QueryErrorComponent, RolesUnavailableComponent, TopGuardDirective],
  host: { class: 'home-container' },
  styles: '.card-icon { width: 36px; height: 36px; font-size: 36px; line-height: 36px; }',
  template: `
    @if (rbac.rolesUnavailable()) {
      <app-roles-unavailable />
    } @else if (items(); as items) {
      <div class="min-h-0 flex-1 overflow-y-auto" topGuard>
        <div class="grid grid-cols-1 gap-4 sm:grid-cols-2 md:grid-cols-3">
          @for (item of cards(); track item.path) {
            <a class="block rounded-xl no-underline" [routerLink]="'/' + organizationId() + '/' + item.path">
              <mat-card class="cursor-pointer" matRipple>
                <mat-card-header>
                  <mat-icon mat-card-avatar class="card-icon">{{ item.icon }}</mat-icon>
                  <mat-card-title>{{ item.name }}</mat-card-title>
                </mat-card-header>
              </mat-card>
            </a>
          }
        </div>
        @if (!atLeastOneModuleAllowed()) {
          <mat-card class="mt-4 p-4">Sie haben keine Berechtigung für ein Modul.</mat-card>
        }
      </div>
    } @else if (navigation.routesQuery.isError()) {
      <app-query-error />
    }
  `,
})
export class DashboardComponent {
  protected readonly navigation = inject(NavigationService);
  protected readonly rbac = inject(RbacService);
  private readonly currentOrganization = inject(CurrentOrganizationService);

  protected readonly organizationId = this.currentOrganization.currentOrganizationID;

  /** The navigation list, or undefined while it has not been read. */
  protected readonly items = computed<NavigationItem[] | undefined>(() => this.navigation.routesQuery.data());

  /** The screens the user may open here, without the overview itself. */
  protected readonly cards = computed(() =>
    (this.items() ?? []).filter((item) => item.isAllowed && item.path !== overviewPath),
  );

  /** Whether any screen besides the overview is open to the user. */
  readonly atLeastOneModuleAllowed = computed(() => this.cards().length > 0);

  constructor() {
    inject(RefreshService).onRefresh(inject(DestroyRef), () => this.refresh());
  }

  /** Reads the navigation list again; completes also when the read fails. */
  async refresh(): Promise<void> {
    await this.navigation.routesQuery.refetch();
  }
}
