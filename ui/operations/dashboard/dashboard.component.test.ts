import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { provideTanStackQuery, QueryClient } from '@tanstack/angular-query-experimental';

import { RefreshService } from '../../core/frame/refresh.service';
import { CurrentOrganizationService } from '../../core/routing/current-organization.service';
import { NavigationService } from '../../core/routing/navigation.service';
import { ServiceAccess } from '../../core/routing/route-data';
import { provideOrganizationScreens } from '../../core/routing/screen-entry';
import { RbacService } from '../../core/user/rbac.service';
import { UserRoles } from '../../core/user/user';
import { organizationScreens } from '../../screens';
import { DashboardComponent } from './dashboard.component';

const noPermission = 'Sie haben keine Berechtigung für ein Modul.';

/** Services with which the stand-in role check answers; null: it never answers. */
function render(organizationId: number | null, grantedServices: string[] | null, rolesUnavailable = false) {
  const retry = vi.fn().mockResolvedValue(undefined);
  TestBed.configureTestingModule({
    providers: [
      provideRouter([]),
      RefreshService,
      provideOrganizationScreens(organizationScreens),
      provideTanStackQuery(new QueryClient({ defaultOptions: { queries: { retry: false } } })),
      NavigationService,
      {
        provide: RbacService,
        useValue: {
          userRoles: signal<UserRoles | null>({ roles: [] }),
          rolesUnavailable: signal(rolesUnavailable),
          retry,
          rolesReady: () => Promise.resolve(),
          getRequiredAccess: (accesses: ServiceAccess[]) =>
            grantedServices === null
              ? new Promise<boolean>(() => undefined)
              : Promise.resolve(accesses.every(({ service }) => grantedServices.includes(service))),
        },
      },
    ],
  });
  TestBed.inject(CurrentOrganizationService).currentOrganizationID.set(organizationId);
  const fixture = TestBed.createComponent(DashboardComponent);
  fixture.detectChanges();
  return { fixture, element: fixture.nativeElement as HTMLElement, retry };
}

/** Title and link of every card that leads somewhere, and whether the no-permission card shows. */
function shown(element: HTMLElement) {
  const cards = [...element.querySelectorAll('a')].map((link) => [
    link.querySelector('mat-card-title')?.textContent?.trim(),
    link.getAttribute('href'),
  ]);
  return { cards, noPermission: element.textContent?.includes(noPermission) ?? false };
}

describe('DashboardComponent', () => {
  it.each([
    {
      case: 'every access',
      organizationId: 12,
      granted: ['alarm', 'unit', 'event', 'user', 'journal'],
      cards: [
        ['Quick-Actions', '/12/quick-actions'],
        ['Einheiten alarmieren', '/12/alarm'],
        ['Einheiten', '/12/units'],
        ['Teilnehmer', '/12/users'],
        ['Einsatztagebuch', '/12/journal'],
      ],
    },
    { case: 'quick actions only', organizationId: 7, granted: ['alarm'], cards: [['Quick-Actions', '/7/quick-actions']] },
    { case: 'no service access', organizationId: 12, granted: [], cards: [] },
    { case: 'no current organisation', organizationId: null, granted: ['alarm'], cards: [] },
  ])('with $case shows the cards of the screens the user may open', async ({ organizationId, granted, cards }) => {
    const { fixture, element } = render(organizationId, granted);
    await vi.waitFor(
      async () => {
        await fixture.whenStable();
        expect(element.querySelector('.grid')).not.toBeNull();
      },
      { timeout: 4000 },
    );

    expect(shown(element)).toEqual({ cards, noPermission: cards.length === 0 });
    expect(fixture.componentInstance.atLeastOneModuleAllowed()).toBe(cards.length > 0);
  });

  it('follows a change of organisation', async () => {
    const { fixture, element } = render(12, ['alarm']);
    const links = async () => {
      await fixture.whenStable();
      return shown(element).cards.map(([, href]) => href);
    };
    await vi.waitFor(async () => expect(await links()).toEqual(['/12/quick-actions']), { timeout: 4000 });

    TestBed.inject(CurrentOrganizationService).currentOrganizationID.set(7);
    await vi.waitFor(async () => expect(await links()).toEqual(['/7/quick-actions']), { timeout: 4000 });
  });

  it('says when the permissions could not be loaded, and reads them again on request', async () => {
    const { fixture, element, retry } = render(12, [], true);
    await fixture.whenStable();
    expect(element.querySelector('[role="alert"]')?.textContent).toContain('Ihre Berechtigungen konnten nicht geladen werden.');
    expect(shown(element)).toEqual({ cards: [], noPermission: false });

    const refetch = vi.spyOn(TestBed.inject(NavigationService).routesQuery, 'refetch');
    [...element.querySelectorAll('button')].find((button) => button.textContent?.includes('Erneut versuchen'))!.click();
    expect(retry).toHaveBeenCalledOnce();
    expect(refetch).toHaveBeenCalledOnce();
  });

  it('stays empty while the navigation list is being read', async () => {
    const { fixture, element } = render(12, null);
    await new Promise((resolve) => setTimeout(resolve, 50));
    await fixture.whenStable();
    expect(element.textContent?.trim()).toBe('');
  });

  it('registers its refresh with the frame for its lifetime and guards the list top', async () => {
    const { fixture, element } = render(12, ['alarm']);
    const refresh = TestBed.inject(RefreshService);
    expect(refresh.enabled()).toBe(true);
    await vi.waitFor(
      async () => {
        await fixture.whenStable();
        expect(element.querySelector('.grid')).not.toBeNull();
      },
      { timeout: 4000 },
    );
    expect((element.querySelector('.grid')!.parentElement as HTMLElement).style.overscrollBehavior).toBe('none');

    const refetch = vi.spyOn(TestBed.inject(NavigationService).routesQuery, 'refetch');
    const done = vi.fn();
    await refresh._onRefresh(done);
    expect(refetch).toHaveBeenCalledOnce();
    expect(done).toHaveBeenCalledOnce();

    fixture.destroy();
    expect(refresh.enabled()).toBe(false);
  });
});
