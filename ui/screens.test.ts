import { provideHttpClient } from '@angular/common/http';
import { provideHttpClientTesting } from '@angular/common/http/testing';
import {
  EnvironmentInjector,
  EnvironmentProviders,
  inject,
  provideEnvironmentInitializer,
  Provider,
  signal,
} from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter, Router, Routes, withComponentInputBinding } from '@angular/router';
import { provideTanStackQuery, QueryClient } from '@tanstack/angular-query-experimental';

import { routes } from './core/app.routes';
import { AuthService } from './core/auth/auth.service';
import { CurrentOrganizationService } from './core/routing/current-organization.service';
import { NavigationService } from './core/routing/navigation.service';
import { ServiceAccess } from './core/routing/route-data';
import { provideOrganizationScreens } from './core/routing/screen-entry';
import { UserRoles } from './core/user/user';
import { RbacService, rolesWaitBoundMs } from './core/user/rbac.service';
import { UserService } from './core/user/user.service';
import { organizationScreens } from './screens';

/**
 * The real route table, guards and screens, with a sign-in state and an access answer set per case;
 * `log` lists each sign-in check and each access check in the order the router ran them.
 */
function setUp(signedIn: boolean, deniedServices: string[] = [], { realRoles = false } = {}) {
  const log: string[] = [];
  const fakeRoles = {
    provide: RbacService,
    useValue: {
      rolesUnavailable: signal(false),
      getRequiredAccess: async (accesses: ServiceAccess[], organizationId: number) => {
        log.push(`access ${organizationId}`);
        return accesses.every(({ service }) => !deniedServices.includes(service));
      },
    },
  };
  // The signed-in routes provide the role and navigation services themselves: the fakes join
  // their providers, after the real ones, and the routes' injector is kept for the checks.
  const signedInPart = { injector: null as EnvironmentInjector | null };
  const signedInFakes: (Provider | EnvironmentProviders)[] = [
    provideEnvironmentInitializer(() => (signedInPart.injector = inject(EnvironmentInjector))),
    { provide: NavigationService, useValue: { routesQuery: { data: signal([]) } } },
    // The real one reads its roles through the HTTP client, which never answers here.
    ...(realRoles ? [] : [fakeRoles]),
  ];
  TestBed.configureTestingModule({
    providers: [
      provideRouter(withSignedInProviders(routes, signedInFakes), withComponentInputBinding()),
      provideOrganizationScreens(organizationScreens),
      {
        provide: AuthService,
        useValue: {
          loaded: async () => void log.push('signedIn'),
          hasValidAccessToken: () => signedIn,
          refreshToken: async () => false,
        },
      },
      // The signed-in frame around the screens.
      provideTanStackQuery(new QueryClient({ defaultOptions: { queries: { retry: false } } })),
      {
        provide: UserService,
        useValue: {
          loadUser: async () => undefined,
          loggedInUser: signal(null),
          userSettings: signal(null),
          user: signal({ name: '', surname: '', email: '' }),
          userSlug: () => '?',
          formatDisplayName: () => '',
        },
      },
      // Its organisation list stays unanswered.
      provideHttpClient(),
      provideHttpClientTesting(),
    ],
  });
  return { router: TestBed.inject(Router), log, signedInInjector: () => signedInPart.injector! };
}

/** The route table with `providers` added to those of the lazily loaded signed-in routes. */
function withSignedInProviders(table: Routes, providers: (Provider | EnvironmentProviders)[]): Routes {
  return table.map((route) => {
    const load = route.loadChildren;
    if (route.path !== '' || !load) return route;
    return {
      ...route,
      loadChildren: async () =>
        ((await load()) as Routes).map((child) => ({ ...child, providers: [...(child.providers ?? []), ...providers] })),
    };
  });
}

async function settlesAt(router: Router, url: string): Promise<void> {
  await vi.waitFor(() => expect(router.url).toBe(url), { timeout: 4000 });
}

describe('route table and access guard', () => {
  it.each([
    ['the whole way into a journal', true, [], '/12/journal/5', '/12/journal/5',
      ['signedIn', 'signedIn', 'access 12', 'signedIn', 'access 12']],
    ['a screen without access check', true, [], '/12/dashboard', '/12/dashboard', ['signedIn', 'signedIn']],
    ['signed out: stops at the first check', false, [], '/12/journal/5', '/login', ['signedIn', 'signedIn']],
    // The journal's refusal ends the navigation before its inner route is checked.
    ['a journal without all its methods', true, ['journal'], '/12/journal', '/12/dashboard',
      ['signedIn', 'signedIn', 'access 12', 'signedIn', 'signedIn']],
    ['the empty address', true, [], '/', '/0/dashboard', ['signedIn', 'signedIn']],
    ['an address whose organisation is no number', true, [], '/abc/alarm', '/0/dashboard',
      ['signedIn', 'signedIn', 'signedIn', 'signedIn', 'signedIn']],
  ])('%s', async (_case, signedIn, denied, url, expected, checks) => {
    const { router, log } = setUp(signedIn, denied);
    await router.navigateByUrl(url);
    await settlesAt(router, expected);
    expect(log).toEqual(checks);
  });

  it('checks only the screen that becomes active when moving within an organisation', async () => {
    const { router, log } = setUp(true);
    await router.navigateByUrl('/12/dashboard');
    log.length = 0;
    await router.navigateByUrl('/12/alarm');
    expect([router.url, ...log]).toEqual(['/12/alarm', 'signedIn', 'access 12']);
  });
});

describe('access guard without roles', () => {
  it('ends a guarded navigation at the overview once the wait for the roles has passed its bound', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    try {
      vi.spyOn(console, 'error').mockImplementation(() => undefined);
      const { router, signedInInjector } = setUp(true, [], { realRoles: true });
      let ended = false;
      void router.navigateByUrl('/12/alarm').finally(() => (ended = true));
      await vi.advanceTimersByTimeAsync(rolesWaitBoundMs - 200);
      expect(ended).toBe(false);
      await vi.advanceTimersByTimeAsync(400);
      expect(ended).toBe(true);
      await vi.advanceTimersByTimeAsync(100);
      expect(router.url).toBe('/12/dashboard');
      expect(signedInInjector().get(RbacService).rolesUnavailable()).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('the navigation of the screens', () => {
  it('lists every screen in the order of the features, allowed by its access', async () => {
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        provideOrganizationScreens(organizationScreens),
        provideTanStackQuery(new QueryClient()),
        NavigationService,
        {
          provide: RbacService,
          useValue: {
            userRoles: signal<UserRoles | null>({ roles: [] }),
            rolesReady: async () => undefined,
            getRequiredAccess: async (accesses: ServiceAccess[]) =>
              accesses.every(({ service }) => !['journal', 'user'].includes(service)),
          },
        },
      ],
    });
    const navigation = TestBed.inject(NavigationService);
    TestBed.inject(CurrentOrganizationService).currentOrganizationID.set(12);
    TestBed.tick();
    await vi.waitFor(() => expect(navigation.routesQuery.isSuccess()).toBe(true), { timeout: 4000 });

    expect(navigation.routesQuery.data()!.map(({ path, name, icon, isAllowed }) => [path, name, icon, isAllowed])).toEqual([
      ['dashboard', 'Übersicht', 'home', true],
      ['quick-actions', 'Quick-Actions', 'touch_app', true],
      ['alarm', 'Einheiten alarmieren', 'local_fire_department', true],
      ['units', 'Einheiten', 'group', true],
      ['users', 'Teilnehmer', 'person', false],
      ['journal', 'Einsatztagebuch', 'assignment', false],
    ]);
  });
});
