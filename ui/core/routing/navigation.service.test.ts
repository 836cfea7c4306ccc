import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter, Router } from '@angular/router';
import { provideTanStackQuery, QueryClient } from '@tanstack/angular-query-experimental';

import { RbacService, RolesUnavailableError } from '../user/rbac.service';
import { UserRoles } from '../user/user';
import { CurrentOrganizationService } from './current-organization.service';
import { NavigationService, rolesHash, textHash } from './navigation.service';
import { ServiceAccess } from './route-data';
import { provideOrganizationScreens, ScreenEntry } from './screen-entry';

describe('rolesHash', () => {
  it.each([
    ['', 0],
    ['null', 3392903],
    ['Aa', 2112],
    ['BB', 2112],
    // Wraps around: the well-known string whose 31-hash is the smallest 32-bit integer.
    ['polygenelubricants', -2147483648],
  ])('%j -> %i', (text, hash) => {
    expect(textHash(text)).toBe(hash);
  });

  it('hashes the JSON text of the record, "null" without one', () => {
    const record: UserRoles = { roles: [{ associatedOrganizationID: 1, role_access: null }] };
    expect(rolesHash(null)).toBe(3392903);
    expect(rolesHash(record)).toBe(textHash('{"roles":[{"associatedOrganizationID":1,"role_access":null}]}'));
  });
});

describe('NavigationService', () => {
  const screen = () => Promise.resolve(class {});
  /** One screen of each kind: open to all, guarded, guarded with an alternative, closed without accesses. */
  const screens: ScreenEntry[] = [
    { path: 'overview', name: 'Übersicht', icon: 'home', isAllowed: true, loadComponent: screen },
    {
      path: 'alarm',
      name: 'Alarm',
      icon: 'bell',
      isAllowed: false,
      serviceAccesses: [{ service: 'alarm', methods: ['post'] }],
      loadComponent: screen,
    },
    {
      path: 'people',
      name: 'Leute',
      icon: 'person',
      isAllowed: true,
      serviceAccesses: [{ service: 'user', methods: ['post'], alternativeMethods: ['put'] }],
      options: { exact: true },
      loadComponent: screen,
    },
    { path: 'closed', name: 'Zu', icon: 'lock', isAllowed: false, loadComponent: screen },
  ];
  const userRoles = signal<UserRoles | null>({ roles: [] });

  function setUp(deniedServices: string[], rolesReady: () => Promise<void> = async () => undefined) {
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        provideOrganizationScreens(screens),
        provideTanStackQuery(new QueryClient()),
        NavigationService,
        {
          provide: RbacService,
          useValue: {
            userRoles,
            rolesReady,
            getRequiredAccess: async (accesses: ServiceAccess[]) =>
              accesses.every(({ service }) => !deniedServices.includes(service)),
          },
        },
      ],
    });
    return TestBed.inject(NavigationService);
  }

  async function itemsOf(navigation: NavigationService) {
    TestBed.tick();
    await vi.waitFor(() => expect(navigation.routesQuery.isSuccess()).toBe(true), { timeout: 4000 });
    return navigation.routesQuery.data()!;
  }

  it.each([
    { denied: [], allowed: [true, true, true, false] },
    { denied: ['user'], allowed: [true, true, false, false] },
    { denied: ['alarm', 'user'], allowed: [true, false, false, false] },
  ])('lists every provided screen in order, allowed by its access (denied: $denied)', async ({ denied, allowed }) => {
    const navigation = setUp(denied);
    TestBed.inject(CurrentOrganizationService).currentOrganizationID.set(12);

    const items = await itemsOf(navigation);

    expect(items.map(({ path, isAllowed }) => [path, isAllowed])).toEqual(
      screens.map(({ path }, index) => [path, allowed[index]]),
    );
    expect(items[0]).toEqual({ path: 'overview', name: 'Übersicht', icon: 'home', isAllowed: true, options: { exact: false } });
    expect(items[2]).toMatchObject({ serviceAccesses: screens[2].serviceAccesses, options: { exact: true } });
  });

  it('fails at once, without retries of its own, while the roles cannot be loaded', async () => {
    const rolesReady = vi.fn(() => Promise.reject(new RolesUnavailableError()));
    const navigation = setUp([], rolesReady);
    TestBed.inject(CurrentOrganizationService).currentOrganizationID.set(12);
    TestBed.tick();
    await vi.waitFor(() => expect(navigation.routesQuery.isError()).toBe(true), { timeout: 4000 });
    expect(rolesReady).toHaveBeenCalledOnce();
  });

  it.each([0, null])('is empty without a current organisation (%s)', async (organizationId) => {
    const navigation = setUp([]);
    TestBed.inject(CurrentOrganizationService).currentOrganizationID.set(organizationId);
    expect(await itemsOf(navigation)).toEqual([]);
  });
});

describe('CurrentOrganizationService', () => {
  it('keeps the address on the chosen organisation, with the rest of the path and the query', async () => {
    TestBed.configureTestingModule({ providers: [provideRouter([{ path: '**', children: [] }])] });
    const router = TestBed.inject(Router);
    const current = TestBed.inject(CurrentOrganizationService);
    await router.navigateByUrl('/5/journal/3?page=2');

    current.currentOrganizationID.set(7);
    TestBed.tick();
    await vi.waitFor(() => expect(router.url).toBe('/7/journal/3?page=2'), { timeout: 4000 });

    current.currentOrganizationID.set(null);
    TestBed.tick();
    await new Promise((resolve) => setTimeout(resolve));
    expect(router.url).toBe('/7/journal/3?page=2');
  });
});
