import { Clipboard } from '@angular/cdk/clipboard';
import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { MatIconRegistry } from '@angular/material/icon';
import { DomSanitizer } from '@angular/platform-browser';
import { Router } from '@angular/router';
import { RouterTestingHarness } from '@angular/router/testing';
import { OAuthEvent } from 'angular-oauth2-oidc';
import { Subject } from 'rxjs';

import { AuthService } from '../auth/auth.service';
import { PLATFORM } from '../shell/platform';
import { FakePlatform } from '../shell/testing/fake-platform';
import { LazySnackBar } from '../snack-bar/lazy-snack-bar';
import { StorageService } from '../storage/storage.service';
import { CallbackComponent, callbackHintDelayMs } from './callback.component';
import { LogoutComponent } from './logout.component';
import { LoginComponent } from './login.component';

let auth: {
  events: Subject<OAuthEvent>;
  init: ReturnType<typeof vi.fn>;
  login: ReturnType<typeof vi.fn>;
  logout: ReturnType<typeof vi.fn>;
  takeSignInAnswer: ReturnType<typeof vi.fn>;
  completeSignOut: ReturnType<typeof vi.fn>;
  signInServiceUnreachable: () => boolean;
  unopenedSignInAddress: ReturnType<typeof signal<string | null>>;
  receivedTokens: ReturnType<typeof signal<number>>;
  hasValidAccessToken: () => boolean;
};

/** Where the pages run: a browser unless a test says otherwise. */
let platform: FakePlatform;

beforeEach(() => {
  auth = {
    events: new Subject(),
    init: vi.fn().mockResolvedValue(undefined),
    login: vi.fn().mockResolvedValue(undefined),
    logout: vi.fn(),
    takeSignInAnswer: vi.fn().mockResolvedValue(undefined),
    completeSignOut: vi.fn(() => false),
    signInServiceUnreachable: () => false,
    unopenedSignInAddress: signal<string | null>(null),
    receivedTokens: signal(0),
    hasValidAccessToken: () => false,
  };
  platform = new FakePlatform({ kind: 'browser', userChoosesService: false, signInReturn: 'page', protection: false });
  TestBed.configureTestingModule({
    // Read when a page is created, so that a test may put the program in its place before.
    providers: [{ provide: AuthService, useValue: auth }, { provide: PLATFORM, useFactory: () => platform }],
  });
  TestBed.inject(MatIconRegistry).addSvgIconLiteral(
    'tw',
    TestBed.inject(DomSanitizer).bypassSecurityTrustHtml('<svg xmlns="http://www.w3.org/2000/svg"></svg>'),
  );
});
afterEach(() => {
  localStorage.clear();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const text = (element: HTMLElement) => element.textContent?.replace(/\s+/g, ' ') ?? '';

describe('LoginComponent', () => {
  it.each([
    ['in a browser', false],
    ['inside the program', true],
  ])('%s offers the custom server: %s', async (_, userChoosesService) => {
    platform = new FakePlatform({ userChoosesService });
    const fixture = TestBed.createComponent(LoginComponent);
    await fixture.whenStable();
    expect(text(fixture.nativeElement)).toContain('Mit Tarnwell anmelden');
    expect(text(fixture.nativeElement).includes('Eigenen Server verwenden')).toBe(userChoosesService);
  });

  it('moves the focus into the opened custom-server form and back to its button when it closes', async () => {
    platform = new FakePlatform();
    const fixture = TestBed.createComponent(LoginComponent);
    document.body.appendChild(fixture.nativeElement);
    await fixture.whenStable();
    const element: HTMLElement = fixture.nativeElement;
    const button = (name: string) => [...element.querySelectorAll('button')].find((b) => b.textContent?.includes(name))!;

    button('Eigenen Server verwenden').click();
    await fixture.whenStable();
    expect(document.activeElement).toBe(element.querySelector('input[type="url"]'));

    button('Zurück').click();
    await fixture.whenStable();
    expect(document.activeElement).toBe(button('Eigenen Server verwenden'));
    fixture.nativeElement.remove();
  });

  it('moves on once a retried refresh has brought a kept sign-in back', async () => {
    const navigate = vi.spyOn(TestBed.inject(Router), 'navigate').mockResolvedValue(true);
    const fixture = TestBed.createComponent(LoginComponent);
    await fixture.whenStable();
    expect(navigate).not.toHaveBeenCalled();

    auth.hasValidAccessToken = () => true;
    auth.receivedTokens.set(1);
    await fixture.whenStable();
    expect(navigate).toHaveBeenCalledExactlyOnceWith(['']);
  });

  it('saves an address the sign-in client accepts, and keeps the old one when it fails', async () => {
    platform = new FakePlatform();
    // The shell's store in local-storage form is enough here: only the address matters.
    const storage = TestBed.inject(StorageService);
    vi.spyOn(storage, 'getBaseUrl').mockImplementation(async () => localStorage.getItem('baseURL') ?? storage.BASE_URL);
    vi.spyOn(storage, 'setBaseURL').mockImplementation(async (url) => localStorage.setItem('baseURL', url!));
    const open = vi.spyOn(TestBed.inject(LazySnackBar), 'open');
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const login = TestBed.createComponent(LoginComponent).componentInstance;
    login.setCustomURLInput(true);

    auth.init.mockRejectedValueOnce(new Error('discovery failed'));
    login.customURLFormGroup.setValue({ url: 'https://app-test.localhost' });
    await login.saveCustomUrl();
    expect(open).toHaveBeenLastCalledWith('Fehler beim Einrichten der OIDC-Verbindung.', 'OK', {
      duration: 5000,
      panelClass: 'mat-snackbar-error',
    });
    expect(localStorage.getItem('baseURL')).toBeNull();
    expect(login.showCustomURLInput()).toBe(true);

    await login.saveCustomUrl();
    expect(auth.init).toHaveBeenLastCalledWith('https://app-test.localhost');
    expect(localStorage.getItem('baseURL')).toBe('https://app-test.localhost');
    expect(open).toHaveBeenLastCalledWith('URL erfolgreich gespeichert', 'Verstanden', { duration: 3000 });
    expect(login.showCustomURLInput()).toBe(false);
    await vi.waitFor(() => expect(login.baseURL()).toBe('https://app-test.localhost'));
  });
});

describe('LoginComponent without a browser', () => {
  const address = 'https://localhost:8443/connect/authorize?response_type=code&client_id=orvane&state=n-1';

  it('offers the sign-in address to open by hand, with a button that copies it', async () => {
    const copy = vi.spyOn(TestBed.inject(Clipboard), 'copy').mockReturnValue(true);
    const open = vi.spyOn(TestBed.inject(LazySnackBar), 'open');
    const fixture = TestBed.createComponent(LoginComponent);
    await fixture.whenStable();
    const element = fixture.nativeElement as HTMLElement;
    expect(element.querySelector('[role="alert"]')).toBeNull();

    auth.unopenedSignInAddress.set(address);
    await fixture.whenStable();
    const notice = element.querySelector<HTMLElement>('[role="alert"]')!;
    expect(text(notice)).toContain('Der Browser konnte nicht geöffnet werden.');
    expect(text(notice)).toContain('Öffnen Sie diese Adresse in einem Browser, um sich anzumelden:');
    expect(notice.querySelector('.unopened-address')!.textContent!.trim()).toBe(address);

    const button = [...notice.querySelectorAll('button')].find((b) => text(b).includes('Adresse kopieren'))!;
    button.click();
    expect(copy).toHaveBeenCalledWith(address);
    expect(open).toHaveBeenLastCalledWith('Adresse kopiert', 'OK', { duration: 3000 });

    auth.unopenedSignInAddress.set(null);
    await fixture.whenStable();
    expect(element.querySelector('[role="alert"]')).toBeNull();
  });
});

describe('CallbackComponent', () => {
  it('offers a new sign-in after 10000 ms and leaves for "/" on a token', async () => {
    vi.useFakeTimers();
    const navigate = vi.spyOn(TestBed.inject(Router), 'navigate').mockResolvedValue(true);
    const fixture = TestBed.createComponent(CallbackComponent);
    await vi.advanceTimersByTimeAsync(callbackHintDelayMs - 1);
    expect(fixture.componentInstance.showTimeoutHint()).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    fixture.detectChanges();
    expect(text(fixture.nativeElement)).toContain('Das dauert länger als erwartet. Erneut anmelden');

    (fixture.nativeElement as HTMLElement).querySelector('a')!.click();
    expect(auth.logout).toHaveBeenCalledOnce();

    auth.receivedTokens.set(1);
    TestBed.tick();
    expect(navigate).toHaveBeenCalledExactlyOnceWith(['/']);
  });

  it.each([
    ['before the page was created', true],
    ['after the page was created', false],
  ])('leaves for "/" once, for a token that arrived %s', async (_, early) => {
    const navigate = vi.spyOn(TestBed.inject(Router), 'navigate').mockResolvedValue(true);
    if (early) auth.receivedTokens.set(1);
    const fixture = TestBed.createComponent(CallbackComponent);
    await fixture.whenStable();
    if (!early) {
      expect(navigate).not.toHaveBeenCalled();
      auth.receivedTokens.set(1);
      await fixture.whenStable();
    }
    expect(navigate).toHaveBeenCalledExactlyOnceWith(['/']);
    fixture.destroy();
  });
});

describe('LogoutComponent', () => {
  @Component({ template: '' })
  class FirstScreen {}

  it.each([
    // [case, the link's state, taken by the sign-in service, where the page ends]
    ['the answer to the sign-out started here', 'own', true, '/logout?state=own'],
    ['any other link to the logout page', 'forged', false, '/'],
    ['a link without a state', null, false, '/'],
  ])('%s', async (_, state, taken, address) => {
    auth.completeSignOut.mockReturnValue(taken);
    const router = TestBed.inject(Router);
    router.resetConfig([
      { path: 'logout', component: LogoutComponent },
      { path: '', component: FirstScreen },
    ]);
    const harness = await RouterTestingHarness.create();
    await harness.navigateByUrl(state ? `/logout?state=${state}` : '/logout');
    await vi.waitFor(() => expect(router.url).toBe(address));
    expect(auth.completeSignOut).toHaveBeenCalledExactlyOnceWith(state);
  });
});
