import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { ChangeDetectionStrategy, Component, computed, DestroyRef, inject, signal } from '@angular/core';
import { TestbedHarnessEnvironment } from '@angular/cdk/testing/testbed';
import { TestBed } from '@angular/core/testing';
import { MatMenuHarness } from '@angular/material/menu/testing';
import { MatSelectHarness } from '@angular/material/select/testing';
import { MatSidenav } from '@angular/material/sidenav';
import { By } from '@angular/platform-browser';
import { provideNoopAnimations } from '@angular/platform-browser/animations';
import { NavigationStart, provideRouter, Router } from '@angular/router';
import { RouterTestingHarness } from '@angular/router/testing';
import { provideTanStackQuery, QueryClient } from '@tanstack/angular-query-experimental';
import { Subject } from 'rxjs';

import { OrganizationService } from '../organization/organization.service';
import { Organization } from '../organization/organization';
import { AuthService } from '../auth/auth.service';
import { NavigationItem, NavigationService } from '../routing/navigation.service';
import { RbacService } from '../user/rbac.service';
import { formatDisplayName, User, UserSettings, userSlug } from '../user/user';
import { UserService } from '../user/user.service';
import { AuthenticatedComponent } from './authenticated.component';
import { injectFrameOutletData } from './outlet-data';
import { RefreshService } from './refresh.service';

/** A screen of the frame: shows the organisation it was handed and registers a refresh action. */
@Component({
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: '<p class="screen">Bildschirm {{ data().currentOrgaId }}</p>',
})
class ScreenComponent {
  static refreshAction: () => Promise<unknown> = () => Promise.resolve();
  protected readonly data = injectFrameOutletData();

  constructor() {
    inject(RefreshService).onRefresh(inject(DestroyRef), () => ScreenComponent.refreshAction());
  }
}

/** A screen without a refresh action. */
@Component({ changeDetection: ChangeDetectionStrategy.OnPush, template: '<p class="screen">Ohne Aktualisierung</p>' })
class PlainScreenComponent {}

interface Setup {
  organizations?: () => Promise<Organization[]>;
  settings?: UserSettings | null;
  loadUser?: () => Promise<void>;
  navigation?: NavigationItem[];
  rolesUnavailable?: boolean;
  /** The real user and organisation services, whose reads the test answers itself. */
  overHttp?: boolean;
  /** The frame's sign-in check, which in the program may renew the token over the network first. */
  signInCheck?: () => boolean | Promise<boolean>;
}

const lena: User = { id: 1, name: 'Lena', surname: 'Lorenz', email: 'lena@example.org' };
const twoOrganizations: Organization[] = [
  { id: 7, name: 'Feuerwehr' },
  { id: 3, name: 'DRK' },
];

async function open(address: string, setup: Setup = {}) {
  const getOrganizations = vi.fn(setup.organizations ?? (() => Promise.resolve(twoOrganizations)));
  const loggedInUser = signal<User | null>(null);
  const settings = signal<UserSettings | null>(null);
  const userService = {
    loggedInUser,
    userSettings: settings,
    user: computed(() => ({ name: loggedInUser()?.name ?? '', surname: loggedInUser()?.surname ?? '', email: loggedInUser()?.email ?? '' })),
    loadUser: vi.fn(
      setup.loadUser ??
        (async () => {
          loggedInUser.set(lena);
          settings.set(setup.settings ?? null);
        }),
    ),
    userSlug,
    formatDisplayName,
  };
  TestBed.configureTestingModule({
    providers: [
      provideNoopAnimations(),
      provideRouter([
        {
          path: ':orgID',
          component: AuthenticatedComponent,
          canActivateChild: [() => setup.signInCheck?.() ?? true],
          children: [
            { path: 'dashboard', component: ScreenComponent },
            { path: 'journal', component: ScreenComponent },
            { path: 'plain', component: PlainScreenComponent },
            // A screen that keeps the user, as one with unsent input does when the user stays.
            { path: 'form', component: ScreenComponent, canDeactivate: [() => false] },
          ],
        },
      ]),
      provideTanStackQuery(new QueryClient({ defaultOptions: { queries: { retry: false } } })),
      ...(setup.overHttp
        ? [provideHttpClient(), provideHttpClientTesting()]
        : [
            { provide: OrganizationService, useValue: { getOrganizations } },
            { provide: UserService, useValue: userService },
          ]),
      { provide: AuthService, useValue: { logout: vi.fn() } },
      { provide: NavigationService, useValue: { routesQuery: { data: signal(setup.navigation ?? []) } } },
      { provide: RbacService, useValue: { rolesUnavailable: signal(setup.rolesUnavailable ?? false) } },
    ],
  });
  const auth = TestBed.inject(AuthService);
  const harness = await RouterTestingHarness.create();
  const frame = await harness.navigateByUrl(address, AuthenticatedComponent);
  const router = TestBed.inject(Router);
  const navigations: string[] = [];
  router.events.subscribe((event) => {
    if (event instanceof NavigationStart) navigations.push(event.url);
  });
  const element = harness.routeNativeElement!;
  const settle = async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
    harness.detectChanges();
    await harness.fixture.whenStable();
  };
  await settle();
  return { frame, router, element, harness, getOrganizations, userService, settle, auth, navigations };
}

const text = (element: HTMLElement) => element.textContent?.replace(/\s+/g, ' ') ?? '';

describe('AuthenticatedComponent start', () => {
  it.each([
    { case: 'the default organisation of the settings', settings: { defaultOrganizationId: 5 }, expected: '/5/dashboard' },
    { case: 'the first organisation of the list without a default', settings: null, expected: '/7/dashboard' },
    { case: 'the first organisation when the default is 0 (none)', settings: { defaultOrganizationId: 0 }, expected: '/7/dashboard' },
  ])('/0/dashboard opens $case', async ({ settings, expected }) => {
    const { router, frame, element, settle } = await open('/0/dashboard', { settings });
    await vi.waitFor(() => expect(router.url).toBe(expected));
    await settle();
    expect(frame.currentOrgaId()).toBe(Number(expected.split('/')[1]));
    expect(text(element)).toContain(`Bildschirm ${expected.split('/')[1]}`);
  });

  it('keeps an organisation the address names, also one the user is not a member of', async () => {
    const { router, frame, element, getOrganizations } = await open('/9/journal');
    expect(router.url).toBe('/9/journal');
    expect(frame.currentOrgaId()).toBe(9);
    // Only the switcher's query reads the list; the start routine has nothing to choose.
    expect(getOrganizations).toHaveBeenCalledTimes(1);
    expect(text(element)).toContain('Bildschirm 9');
  });

  it('leaves an address whose first segment is no number without organisation', async () => {
    const { router, frame } = await open('/abc/dashboard');
    expect(router.url).toBe('/abc/dashboard');
    expect(frame.currentOrgaId()).toBeNull();
  });

  it('tells a user without organisation so, stays put and offers the sign-out', async () => {
    const { router, element, settle } = await open('/0/dashboard', { organizations: () => Promise.resolve([]) });
    await settle();
    expect(router.url).toBe('/0/dashboard');
    expect(text(element)).toContain('Ihr Konto gehört keiner Organisation an.');
    expect(element.querySelector('.screen')).toBeNull();
    expect([...element.querySelectorAll('button')].some((b) => b.textContent?.includes('Ausloggen'))).toBe(true);
  });

  it('says so when the organisations cannot be read, and opens the first once a new read has one', async () => {
    let answer: () => Promise<Organization[]> = () => Promise.reject(new Error('503'));
    const { router, element, frame, settle } = await open('/0/dashboard', { organizations: () => answer() });
    await settle();
    expect(router.url).toBe('/0/dashboard');
    expect(text(element)).toContain('Ihre Organisationen konnten nicht geladen werden.');
    answer = () => Promise.resolve(twoOrganizations);
    await frame.orgasQuery.refetch();
    await vi.waitFor(() => expect(router.url).toBe('/7/dashboard'));
  });

  it('chooses nothing when the user cannot be loaded', async () => {
    const { router, element, getOrganizations, settle } = await open('/0/dashboard', {
      loadUser: () => Promise.reject(new Error('offline')),
    });
    await settle();
    expect(router.url).toBe('/0/dashboard');
    expect(text(element)).toContain('Ihr Benutzerkonto konnte nicht geladen werden.');
    expect(getOrganizations).toHaveBeenCalledTimes(1);
  });
});

describe('AuthenticatedComponent start and the switcher', () => {
  type Read = [url: string, answer: object];
  interface ChoiceDuringStart {
    case: string;
    /** The start's reads answered before the choice, and after it. */
    before: Read[];
    after: Read[];
    check: 'passes at once' | 'passes after the start' | 'refuses after the start';
    /** The addresses the router sets out for from the choice on. */
    expected: string[];
  }
  const user: Read = ['/api/v1/user', lena];
  const settingsWithDefault: Read = ['/api/v1/user-settings', { defaultOrganizationId: 7 }];
  const settingsWithoutDefault: Read = ['/api/v1/user-settings', {}];
  const organizations: Read = ['/api/v1/organizations', twoOrganizations];

  /** Answers each read once it has been sent; a service sends its request a turn after it is called. */
  async function answer(...reads: Read[]) {
    const http = TestBed.inject(HttpTestingController);
    for (const [url, body] of reads) await vi.waitFor(() => http.expectOne(url).flush(body));
  }

  /** Lets every answer reach the start and the start's choice reach the router (which a held guard keeps from settling). */
  async function letTheStartFinish() {
    await new Promise((resolve) => setTimeout(resolve));
    TestBed.tick();
    await new Promise((resolve) => setTimeout(resolve));
  }

  // The user picks DRK (3) on /0 while the frame's start would choose Feuerwehr (7). The sign-in
  // check lets the choice land at once, or holds it until the start has chosen.
  it.each([
    { case: 'the user is read', before: [], after: [user, settingsWithDefault], check: 'passes at once', expected: ['/3/dashboard'] },
    { case: 'the settings are read', before: [user], after: [settingsWithDefault], check: 'passes at once', expected: ['/3/dashboard'] },
    {
      case: 'the start reads the organisations',
      before: [user, settingsWithoutDefault],
      after: [organizations],
      check: 'passes at once',
      expected: ['/3/dashboard'],
    },
    {
      case: 'the start finishes before the sign-in check lets the choice through',
      before: [],
      after: [user, settingsWithDefault],
      check: 'passes after the start',
      expected: ['/3/dashboard'],
    },
    // Nothing else takes the frame anywhere then, so the start chooses afresh.
    {
      case: 'the sign-in check refuses the choice after the start has finished',
      before: [],
      after: [user, settingsWithDefault],
      check: 'refuses after the start',
      expected: ['/3/dashboard', '/7/dashboard'],
    },
  ] satisfies ChoiceDuringStart[])(
    'a choice in the switcher while $case: the choice wins',
    async ({ before, after, check, expected }) => {
      let heldCheck: Promise<boolean> | null = null;
      let release: (passes: boolean) => void = () => undefined;
      const { router, frame, element, harness, settle, navigations } = await open('/0/dashboard', {
        overHttp: true,
        signInCheck: () => heldCheck ?? true,
      });
      await answer(organizations, ...before);
      await vi.waitFor(async () => {
        await settle();
        expect(element.querySelector('.switcher mat-select')).not.toBeNull();
      });
      const switcher = await TestbedHarnessEnvironment.loader(harness.fixture).getHarness(MatSelectHarness);
      await switcher.open();
      if (check !== 'passes at once') heldCheck = new Promise((resolve) => (release = resolve));
      // A click of its own: the harness would wait for the router, which the held check keeps busy.
      [...document.querySelectorAll<HTMLElement>('mat-option')].find((option) => option.textContent?.includes('DRK'))!.click();
      if (check === 'passes at once') await vi.waitFor(() => expect(router.url).toBe('/3/dashboard'));

      await answer(...after);
      await letTheStartFinish();
      if (check !== 'passes at once') {
        heldCheck = null;
        release(check === 'passes after the start');
      }
      if (check === 'refuses after the start') await answer(user, settingsWithDefault);
      const landing = expected[expected.length - 1];
      await vi.waitFor(() => expect(router.url).toBe(landing));
      await settle();
      TestBed.inject(HttpTestingController).verify();
      expect(navigations).toEqual(expected);
      const current = Number(landing.split('/')[1]);
      expect(frame.currentOrgaId()).toBe(current);
      expect(await switcher.getValueText()).toBe(current === 3 ? 'DRK' : 'Feuerwehr');
      expect(text(element)).toContain(`Bildschirm ${current}`);
    },
  );
});

describe('AuthenticatedComponent toolbar and drawer', () => {
  it.each([
    { case: 'while the list is read', organizations: () => new Promise<Organization[]>(() => undefined), pending: true, select: null },
    {
      case: 'after the list was read',
      organizations: () => Promise.resolve(twoOrganizations),
      pending: false,
      select: { value: 'Feuerwehr', options: [['Feuerwehr', true], ['DRK', true]] },
    },
    {
      case: 'with an empty list',
      organizations: () => Promise.resolve([]),
      pending: false,
      select: { value: '', options: [['Keine Organisationen gefunden', false]] },
    },
    { case: 'after the read failed', organizations: () => Promise.reject(new Error('503')), pending: false, select: null },
  ])('shows the organisation switcher $case', async ({ organizations, pending, select }) => {
    const { element, harness, settle } = await open('/7/dashboard', { organizations });
    await settle();
    expect(element.querySelector('.switcher app-query-pending') !== null).toBe(pending);
    const [switcher] = await TestbedHarnessEnvironment.loader(harness.fixture).getAllHarnesses(MatSelectHarness);
    if (select === null) {
      expect(switcher).toBeUndefined();
      return;
    }
    expect(await switcher.getValueText()).toBe(select.value);
    await switcher.open();
    const options = await switcher.getOptions();
    expect(await Promise.all(options.map(async (o) => [await o.getText(), !(await o.isDisabled())]))).toEqual(select.options);
  });

  it('switching the organisation keeps the screen and changes the address', async () => {
    const { router, frame, settle } = await open('/5/journal');
    await frame.orgaChange(7);
    await settle();
    expect(router.url).toBe('/7/journal');
    expect(frame.currentOrgaId()).toBe(7);
  });

  it('a screen that keeps the user keeps the organisation, and the switcher shows it again', async () => {
    const { router, frame, element, harness, settle } = await open('/7/form');
    await settle();
    const switcher = await TestbedHarnessEnvironment.loader(harness.fixture).getHarness(MatSelectHarness);
    expect(await switcher.getValueText()).toBe('Feuerwehr');
    await switcher.open();
    await switcher.clickOptions({ text: 'DRK' });
    await settle();
    await vi.waitFor(async () => expect(await switcher.getValueText()).toBe('Feuerwehr'));
    expect(router.url).toBe('/7/form');
    expect(frame.currentOrgaId()).toBe(7);
    expect(text(element)).toContain('Bildschirm 7');
  });

  it.each([
    { case: 'an organisation it names becomes current', to: '/3/journal', expected: '/3/journal', current: 3 },
    { case: 'one that leaves the choice to the frame is chosen again', to: '/0/journal', expected: '/7/journal', current: 7 },
  ])('a link that moves the address under the frame: $case', async ({ to, expected, current }) => {
    const { router, frame, element, settle } = await open('/5/dashboard');
    await router.navigateByUrl(to);
    await vi.waitFor(() => expect(router.url).toBe(expected));
    await settle();
    expect(frame.currentOrgaId()).toBe(current);
    expect(text(element)).toContain(`Bildschirm ${current}`);
  });

  it('offers only the allowed screens, under the current organisation', async () => {
    const item = (path: string, name: string, isAllowed: boolean): NavigationItem => ({
      path,
      name,
      icon: 'home',
      isAllowed,
      options: { exact: false },
    });
    const { element } = await open('/7/dashboard', {
      navigation: [item('dashboard', 'Übersicht', true), item('alarm', 'Einheiten alarmieren', false), item('journal', 'Einsatztagebuch', true)],
    });
    const entries = [...element.querySelectorAll('a.drawer-entry')].map((a) => [
      a.querySelector('[matListItemTitle]')?.textContent?.trim(),
      a.getAttribute('href'),
    ]);
    expect(entries).toEqual([
      ['Übersicht', '/7/dashboard'],
      ['Einsatztagebuch', '/7/journal'],
    ]);
    expect(element.querySelector('a.drawer-entry[href="/7/dashboard"]')?.classList).toContain('active-entry');
  });

  it('gives the focus to the menu button when the drawer closes with the focus nowhere or left inside', async () => {
    const { harness, element, settle } = await open('/7/dashboard', {
      navigation: [{ path: 'dashboard', name: 'Übersicht', icon: 'home', isAllowed: true, options: { exact: false } }],
    });
    document.body.appendChild(harness.fixture.nativeElement);
    const drawer = harness.fixture.debugElement.query(By.directive(MatSidenav)).injector.get(MatSidenav);
    const menuButton = element.querySelector<HTMLElement>('button[aria-label="Menü"]')!;
    const entry = element.querySelector<HTMLElement>('a.drawer-entry')!;
    for (const focusBeforeClose of [() => (document.activeElement as HTMLElement | null)?.blur(), () => entry.focus()]) {
      await drawer.open();
      await settle();
      focusBeforeClose();
      await drawer.close();
      await settle();
      expect(document.activeElement).toBe(menuButton);
      menuButton.blur();
    }
    harness.fixture.nativeElement.remove();
  });

  it('says in the drawer when the permissions could not be loaded', async () => {
    const { element } = await open('/7/dashboard', { rolesUnavailable: true });
    const notice = text(element.querySelector('.drawer app-roles-unavailable')!);
    expect(notice).toContain('Ihre Berechtigungen konnten nicht geladen werden.');
    expect(notice).toContain('Erneut versuchen');
  });

  it('passes a pull to the screen shown and stops the spinner once its refresh is done', async () => {
    let finish: () => void = () => undefined;
    ScreenComponent.refreshAction = () => new Promise<void>((resolve) => (finish = resolve));
    const { frame } = await open('/7/dashboard');
    expect(frame.refreshEnabled()).toBe(true);
    const done = new Subject<unknown>();
    const signalled = vi.fn();
    done.subscribe(signalled);
    frame.refresh(done);
    await Promise.resolve();
    expect(signalled).not.toHaveBeenCalled();
    finish();
    await vi.waitFor(() => expect(signalled).toHaveBeenCalledTimes(1));
  });

  it('the reload control runs the refresh of the screen shown, and offers nothing on a screen without one', async () => {
    const refreshAction = vi.fn(() => Promise.resolve());
    ScreenComponent.refreshAction = refreshAction;
    const { router, element, settle } = await open('/7/dashboard');
    const reload = () => element.querySelector<HTMLButtonElement>('button[aria-label="Aktualisieren"]')!;
    expect(reload().getAttribute('aria-disabled')).not.toBe('true');
    reload().click();
    await vi.waitFor(() => expect(refreshAction).toHaveBeenCalledOnce());

    await router.navigateByUrl('/7/plain');
    await settle();
    expect(reload().getAttribute('aria-disabled')).toBe('true');
    reload().click();
    await settle();
    expect(refreshAction).toHaveBeenCalledOnce();
  });
});

describe('AuthenticatedComponent user menu', () => {
  it('opens from a real button and signs out with "Ausloggen"', async () => {
    const { harness, auth } = await open('/7/dashboard');
    const trigger = await TestbedHarnessEnvironment.loader(harness.fixture).getHarness(MatMenuHarness.with({ selector: '[aria-label$="Benutzermenü"]' }));
    // A button of its own: Enter and Space open the menu, which the keyboard can then walk.
    expect(await (await trigger.host()).getProperty<string>('tagName')).toBe('BUTTON');
    await trigger.open();
    const items = await trigger.getItems();
    expect(await Promise.all(items.map((item) => item.getText()))).toEqual(['faceLena Lorenz', 'logoutAusloggen']);
    await items[1].click();
    expect(auth.logout).toHaveBeenCalledOnce();
  });
});
