import { DOCUMENT } from '@angular/common';
import {
  ChangeDetectionStrategy,
  Component,
  computed,
  effect,
  ElementRef,
  inject,
  signal,
  untracked,
  viewChild,
} from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { MatIconButton } from '@angular/material/button';
import { MatOption } from '@angular/material/core';
import { MatFormField } from '@angular/material/form-field';
import { MatIcon } from '@angular/material/icon';
import { MatDivider, MatListItemIcon, MatListItemTitle, MatNavList, MatListItem } from '@angular/material/list';
import { MatMenu, MatMenuItem, MatMenuTrigger } from '@angular/material/menu';
import { MatSelect } from '@angular/material/select';
import { MatSidenav, MatSidenavContainer, MatSidenavContent } from '@angular/material/sidenav';
import { MatTooltip } from '@angular/material/tooltip';
import { ActivatedRoute, RouterLink, RouterLinkActive, RouterOutlet } from '@angular/router';
import { injectQuery } from '@tanstack/angular-query-experimental';
import { NgxPullToRefreshComponent } from 'ngx-pull-to-refresh';
import { distinctUntilChanged, map, skip, Subject } from 'rxjs';

import { OrganizationService } from '../organization/organization.service';
import { AuthService } from '../auth/auth.service';
import { QueryErrorComponent } from '../query-state/query-error.component';
import { QueryPendingComponent } from '../query-state/query-pending.component';
import { organizationIdOfSegment } from '../routing/access.guard';
import { CurrentOrganizationService } from '../routing/current-organization.service';
import { NavigationService } from '../routing/navigation.service';
import { RolesUnavailableComponent } from '../routing/roles-unavailable.component';
import { RbacService } from '../user/rbac.service';
import { UserService } from '../user/user.service';
import { AvatarComponent } from './avatar.component';
import { NoOrganizationComponent } from './no-organization.component';
import { FrameOutletData } from './outlet-data';
import { RefreshService } from './refresh.service';
import { addressNeedsOrganization, chooseStartOrganization } from './start-organization';

/** Where the start routine stands: what the content area shows instead of the screen. */
type StartState = 'choosing' | 'ready' | 'no-organization' | 'user-unavailable' | 'organizations-unavailable';

/**
 * The frame around every screen of an organisation: navigation drawer, toolbar with the
 * organisation switcher, the reload control and the user menu, and a pull-to-refresh
 * container around the screen. It chooses the organisation when the address names none and
 * hands its screens the current organisation as outlet data and its own `RefreshService`.
 */
@Component({
  selector: 'app-authenticated',
  changeDetection: ChangeDetectionStrategy.OnPush,
  providers: [RefreshService],
  imports: [
    RouterOutlet,
    RouterLink,
    RouterLinkActive,
    MatSidenavContainer,
    MatSidenav,
    MatSidenavContent,
    MatNavList,
    MatListItem,
    MatListItemIcon,
    MatListItemTitle,
    MatIcon,
    MatIconButton,
    MatFormField,
    MatSelect,
    MatOption,
    MatMenu,
    MatMenuItem,
    MatMenuTrigger,
    MatDivider,
    MatTooltip,
    NgxPullToRefreshComponent,
    AvatarComponent,
    QueryPendingComponent,
    QueryErrorComponent,
    NoOrganizationComponent,
    RolesUnavailableComponent,
  ],
  host: { class: 'block h-full w-full' },
  styles: `
    .drawer {
      padding: env(safe-area-inset-top) 1rem env(safe-area-inset-bottom);
    }
    .drawer-entry {
      height: 3.5rem;
      border-radius: 9999px;
      --mat-list-list-item-container-shape: 9999px;
      --mat-list-active-indicator-shape: 9999px;
      --mat-list-list-item-label-text-color: var(--mat-sys-on-surface-variant);
      --mat-list-list-item-leading-icon-color: var(--mat-sys-on-surface-variant);
      --mat-list-list-item-hover-state-layer-color: var(--mat-sys-on-surface);
      --mat-list-list-item-hover-state-layer-opacity: 0.1;
    }
    .drawer-entry.active-entry {
      background-color: var(--mat-sys-secondary-container);
    }
    .frame-content {
      display: grid;
      grid-template-rows: auto 1fr;
      height: 100%;
      padding-top: env(safe-area-inset-top);
    }
    .toolbar {
      z-index: 2;
      box-shadow: var(--mat-sys-level1);
    }
    .switcher {
      width: 100%;
    }
    /* The avatar is the whole button; only the focus ring shows that it is one. */
    .user-menu-button {
      display: flex;
      padding: 0;
      border: 0;
      border-radius: 50%;
      background: none;
      cursor: pointer;
    }
    .user-menu-button:focus-visible {
      outline: 3px solid var(--mat-sys-primary);
      outline-offset: 2px;
    }
    .turning {
      animation: turning 1s linear infinite;
    }
    @keyframes turning {
      to {
        transform: rotate(360deg);
      }
    }
    @media (prefers-reduced-motion: reduce) {
      .turning {
        animation: none;
      }
    }
    @media (min-width: 40rem) {
      .switcher {
        max-width: 16rem;
      }
    }
  `,
  template: `
    <mat-sidenav-container class="h-full" [hasBackdrop]="true">
      <mat-sidenav #drawer class="drawer" mode="over" (closed)="drawerClosed()">
        <div class="flex h-16 items-center">
          <img class="h-10" src="assets/logo_long.svg" alt="Logo" />
        </div>
        @if (rolesUnavailable()) {
          <app-roles-unavailable class="mb-2" />
        }
        <mat-nav-list>
          @for (item of allowedRoutes(); track item.path) {
            <a
              mat-list-item
              class="drawer-entry"
              routerLinkActive="active-entry"
              [routerLinkActiveOptions]="item.options"
              [routerLink]="'/' + currentOrgaId() + '/' + item.path"
              (click)="drawer.close()"
            >
              <mat-icon matListItemIcon>{{ item.icon }}</mat-icon>
              <span matListItemTitle class="label-large">{{ item.name }}</span>
            </a>
          }
        </mat-nav-list>
      </mat-sidenav>

      <mat-sidenav-content class="frame-content">
        <header class="toolbar flex items-center gap-2 bg-surface-container px-2 py-1">
          <button #menuButton mat-icon-button type="button" aria-label="Menü" (click)="drawer.toggle()">
            <mat-icon>menu</mat-icon>
          </button>
          <div class="switcher flex-1">
            @if (orgasQuery.isPending()) {
              <app-query-pending class="h-10 w-full" />
            } @else if (orgasQuery.isSuccess()) {
              <mat-form-field class="select-form-field w-full" subscriptSizing="dynamic">
                <mat-select
                  aria-label="Organisation"
                  [value]="currentOrgaId()"
                  (selectionChange)="orgaChange($event.value)"
                >
                  @for (organization of orgasQuery.data(); track organization.id) {
                    <mat-option [value]="organization.id">{{ organization.name }}</mat-option>
                  } @empty {
                    <mat-option [value]="0" disabled>Keine Organisationen gefunden</mat-option>
                  }
                </mat-select>
              </mat-form-field>
            }
          </div>
          <span class="flex-1"></span>
          <button
            mat-icon-button
            type="button"
            aria-label="Aktualisieren"
            matTooltip="Aktualisieren"
            [disabled]="!canRefresh()"
            disabledInteractive
            [attr.aria-busy]="refreshing()"
            (click)="reload()"
          >
            <mat-icon [class.turning]="refreshing()">refresh</mat-icon>
          </button>
          <button
            type="button"
            class="user-menu-button mr-2"
            [attr.aria-label]="userSlug() + ' – Benutzermenü'"
            [matMenuTriggerFor]="userMenu"
          >
            <avatar [userSlug]="userSlug()" [userAvatarURL]="avatarUrl()" [showStatus]="false" />
          </button>
          <mat-menu #userMenu="matMenu" xPosition="before">
            <button mat-menu-item type="button">
              <mat-icon>face</mat-icon>
              <span>{{ displayName() }}</span>
            </button>
            <mat-divider />
            <button mat-menu-item type="button" (click)="logout()">
              <mat-icon>logout</mat-icon>
              <span>Ausloggen</span>
            </button>
          </mat-menu>
        </header>

        <ngx-pull-to-refresh
          class="block min-h-0"
          spinnerColor="#004ee8"
          [spinnerSize]="30"
          [distanceForRefresh]="40"
          [isEnable]="refreshEnabled()"
          (refresh)="refresh($event)"
          (loadMore)="loadMore()"
        >
          <main class="h-full overflow-hidden bg-surface-container px-4 pt-4">
            @switch (startState()) {
              @case ('choosing') {
                <app-query-pending class="h-24 w-full" />
              }
              @case ('no-organization') {
                <app-no-organization (signOut)="logout()" />
              }
              @case ('user-unavailable') {
                <app-query-error message="Ihr Benutzerkonto konnte nicht geladen werden. Bitte versuchen Sie es später erneut." />
              }
              @case ('organizations-unavailable') {
                <app-query-error message="Ihre Organisationen konnten nicht geladen werden. Bitte versuchen Sie es später erneut." />
              }
              @default {
                <router-outlet [routerOutletData]="outletData()" />
              }
            }
          </main>
        </ngx-pull-to-refresh>
      </mat-sidenav-content>
    </mat-sidenav-container>
  `,
})
export class AuthenticatedComponent {
  private readonly auth = inject(AuthService);
  private readonly userService = inject(UserService);
  private readonly organizations = inject(OrganizationService);
  private readonly currentOrganization = inject(CurrentOrganizationService);
  private readonly refreshService = inject(RefreshService);
  private readonly navigation = inject(NavigationService);
  private readonly route = inject(ActivatedRoute);

  readonly currentOrgaId = this.currentOrganization.currentOrganizationID;
  readonly routes = computed(() => this.navigation.routesQuery.data() ?? []);
  readonly orgasQuery = injectQuery(() => ({
    queryKey: ['organizations'],
    queryFn: () => this.organizations.getOrganizations(),
  }));
  readonly avatarUrl = computed(() => this.userService.loggedInUser()?.avatarURL ?? '');
  readonly outletData = computed<FrameOutletData>(() => ({ currentOrgaId: this.currentOrgaId() }));
  readonly refreshEnabled = this.refreshService.enabled;
  protected readonly canRefresh = this.refreshService.hasRefreshAction;
  protected readonly refreshing = this.refreshService.refreshing;
  protected readonly rolesUnavailable = inject(RbacService).rolesUnavailable;

  protected readonly startState = signal<StartState>('ready');
  protected readonly allowedRoutes = computed(() => this.routes().filter((item) => item.isAllowed));
  protected readonly userSlug = computed(() => this.userService.userSlug(this.userService.loggedInUser()));
  protected readonly displayName = computed(() => this.userService.formatDisplayName(this.userService.user()));

  private readonly switcher = viewChild(MatSelect);
  private readonly document = inject(DOCUMENT);
  private readonly menuButton = viewChild.required('menuButton', { read: ElementRef<HTMLElement> });
  private readonly drawerElement = viewChild.required(MatSidenav, { read: ElementRef<HTMLElement> });
  /**
   * Counts the addresses the frame has started from and the switcher's choices; a start
   * overtaken by a newer address or a choice gives up.
   */
  private startCount = 0;

  constructor() {
    void this.start(this.route.snapshot.paramMap.get('orgID'));
    // A link, the drawer or the switcher moves the address under the frame, which stays.
    this.route.paramMap
      .pipe(
        map((params) => params.get('orgID')),
        distinctUntilChanged(),
        skip(1),
        takeUntilDestroyed(),
      )
      .subscribe((orgID) => void this.followAddress(orgID));
    this.openOrganizationOnceThereIsOne();
  }

  /**
   * The switcher's choice: the address moves to the organisation first, so that a screen with
   * unsent input can refuse before anything of the old organisation is dropped; the
   * organisation becomes current with its address. Refused, the switcher shows the current one again.
   *
   * The choice overtakes a start that is still choosing: its guards may still be running when
   * the start's reads come in, and the start's organisation would then take the address. A
   * choice that does not get there while the frame has none leaves the choice to the start again.
   */
  async orgaChange(organizationId: number): Promise<void> {
    this.startCount++;
    let moved = false;
    try {
      moved = await this.currentOrganization.openInAddress(organizationId);
    } catch (error) {
      console.error('Failed to open the organisation:', error);
    }
    if (moved) return;
    if (this.startState() === 'choosing') void this.start(this.route.snapshot.paramMap.get('orgID'));
    const switcher = this.switcher();
    if (switcher) switcher.value = this.currentOrgaId();
  }

  /**
   * Signs out: the sign-in ends here at once, then the identity provider's sign-out page
   * opens (see `AuthService.logout`).
   */
  logout(): void {
    this.auth.logout();
  }

  /** The container's pull has ended: the screen refreshes, then the spinner stops. */
  refresh(done: Subject<unknown>): void {
    void this.refreshService._onRefresh(() => done.next(undefined));
  }

  /**
   * The drawer has closed. It gives the focus back to the menu button itself, except when it
   * was opened again while still closing: then it remembers its own entry as where the focus
   * came from, and on the next close the focus falls out of the hidden drawer onto nothing.
   */
  drawerClosed(): void {
    const focused = this.document.activeElement;
    if (!focused || focused === this.document.body || this.drawerElement().nativeElement.contains(focused)) {
      this.menuButton().nativeElement.focus();
    }
  }

  /** The reload control, pull-to-refresh for the keyboard and the mouse. */
  reload(): void {
    void this.refreshService.refreshNow();
  }

  loadMore(): void {
    this.refreshService._onLoadMore();
  }

  /**
   * The start routine, each step awaited before the next. The organisation list is read again
   * whenever the window regains focus by the query cache itself, for every query alike.
   */
  private async start(orgID: string | null): Promise<void> {
    const startNumber = ++this.startCount;
    const overtaken = () => startNumber !== this.startCount;
    this.currentOrganization.currentOrganizationID.set(organizationIdOfSegment(orgID));
    const needsOrganization = addressNeedsOrganization(orgID);
    if (needsOrganization) this.startState.set('choosing');
    try {
      await this.userService.loadUser();
    } catch (error) {
      console.error('Failed to load the user:', error);
      if (needsOrganization && !overtaken()) this.startState.set('user-unavailable');
      return;
    }
    if (!needsOrganization || overtaken()) return;
    let chosen: number | null;
    try {
      chosen = await chooseStartOrganization(this.userService.userSettings(), () =>
        this.organizations.getOrganizations(),
      );
    } catch (error) {
      console.error('Failed to read the organisations:', error);
      if (!overtaken()) this.startState.set('organizations-unavailable');
      return;
    }
    if (overtaken()) return;
    if (chosen === null) {
      this.startState.set('no-organization');
      return;
    }
    this.makeCurrent(chosen);
  }

  /**
   * The address under the frame has changed: an organisation it names becomes current at
   * once (the user is loaded already); one that leaves the choice to the frame ("/0/…") is
   * chosen as at the start.
   */
  private async followAddress(orgID: string | null): Promise<void> {
    if (addressNeedsOrganization(orgID)) return this.start(orgID);
    this.startCount++;
    this.currentOrganization.currentOrganizationID.set(organizationIdOfSegment(orgID));
    this.startState.set('ready');
  }

  /** Makes the organisation current; the address follows. */
  private makeCurrent(organizationId: number): void {
    this.currentOrganization.currentOrganizationID.set(organizationId);
    this.startState.set('ready');
  }

  /**
   * When the start found no organisation (none yet, or the list could not be read), the first
   * one opens as soon as the list is read again with one in it (on every window focus, or by
   * the cache's own schedule).
   */
  private openOrganizationOnceThereIsOne(): void {
    effect(() => {
      const [first] = this.orgasQuery.data() ?? [];
      const waiting = this.startState() === 'no-organization' || this.startState() === 'organizations-unavailable';
      if (!first || !waiting) return;
      untracked(() => this.makeCurrent(first.id));
    });
  }
}
