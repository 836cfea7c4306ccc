import { TestBed } from '@angular/core/testing';
import { ActivatedRouteSnapshot, Router, RouterStateSnapshot } from '@angular/router';
import { OAuthErrorEvent, OAuthEvent, OAuthService, OAuthSuccessEvent } from 'angular-oauth2-oidc';
import { Subject } from 'rxjs';

import { UserService } from '../user/user.service';
import { AuthService, signInStateBoundMs } from './auth.service';
import { signedInGuard } from './signed-in.guard';

/** The sign-in client as far as AuthService uses it; tokens and refreshes are set by each test. */
class FakeOAuthService {
  readonly events$ = new Subject<OAuthEvent>();
  readonly events = this.events$.asObservable();
  accessToken: string | null = null;
  refreshTokenValue: string | null = 'r-1';
  readonly refreshToken = vi.fn<() => Promise<unknown>>();
  hasValidAccessToken = () => this.accessToken !== null;
  getAccessToken = () => this.accessToken ?? '';
  getRefreshToken = () => this.refreshTokenValue;
  idToken = '';
  getIdToken = () => this.idToken;
  configure = vi.fn();
  loginUrl = 'https://sso.tarnwell.de/connect/authorize';
  initCodeFlow = vi.fn();
  setupAutomaticSilentRefresh = vi.fn();
  loadDiscoveryDocumentAndTryLogin = vi.fn(() => new Promise<boolean>(() => undefined));
  logOut = vi.fn();

  discoveryLoaded(): void {
    this.events$.next(new OAuthSuccessEvent('discovery_document_loaded'));
  }
}

let oauth: FakeOAuthService;
let userService: { loadUser: ReturnType<typeof vi.fn>; logout: ReturnType<typeof vi.fn> };

beforeEach(() => {
  oauth = new FakeOAuthService();
  userService = { loadUser: vi.fn().mockResolvedValue(undefined), logout: vi.fn() };
  TestBed.configureTestingModule({
    providers: [
      { provide: OAuthService, useValue: oauth },
      { provide: UserService, useValue: userService },
    ],
  });
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

describe('AuthService.getAccessToken', () => {
  it('gives the stored token while it is valid, without a refresh', async () => {
    const auth = TestBed.inject(AuthService);
    oauth.accessToken = 'a-1';
    oauth.discoveryLoaded();
    expect(await auth.getAccessToken()).toBe('a-1');
    expect(oauth.refreshToken).not.toHaveBeenCalled();
  });

  it('lets concurrent callers share one refresh', async () => {
    const auth = TestBed.inject(AuthService);
    const refresh = deferred<unknown>();
    oauth.refreshToken.mockReturnValue(refresh.promise);
    oauth.discoveryLoaded();

    const first = auth.getAccessToken();
    const second = auth.getAccessToken();
    await vi.waitFor(() => expect(oauth.refreshToken).toHaveBeenCalledOnce());
    oauth.accessToken = 'a-2';
    refresh.resolve({});

    expect(await Promise.all([first, second])).toEqual(['a-2', 'a-2']);
    expect(oauth.refreshToken).toHaveBeenCalledOnce();
  });

  it('after a failed refresh tries no more until a token is stored again', async () => {
    const auth = TestBed.inject(AuthService);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    oauth.refreshToken.mockRejectedValue(new Error('invalid_grant'));
    oauth.discoveryLoaded();

    expect(await auth.getAccessToken()).toBeNull();
    expect(await Promise.all([auth.getAccessToken(), auth.getAccessToken()])).toEqual([null, null]);
    expect(oauth.refreshToken).toHaveBeenCalledOnce();
    expect(console.error).toHaveBeenCalledWith('Error refreshing token:', new Error('invalid_grant'));

    // A new sign-in stores a token; once that one expires, a refresh is tried again.
    oauth.events$.next(new OAuthSuccessEvent('token_received'));
    oauth.refreshToken.mockImplementation(async () => (oauth.accessToken = 'a-3'));
    expect(await auth.getAccessToken()).toBe('a-3');
    expect(oauth.refreshToken).toHaveBeenCalledTimes(2);
  });

  it('waits for the sign-in state, and gives up on it after the bound', async () => {
    vi.useFakeTimers();
    const auth = TestBed.inject(AuthService);
    const token = auth.getAccessToken();
    await vi.advanceTimersByTimeAsync(signInStateBoundMs);

    expect(await token).toBeNull();
    expect(auth.signInServiceUnreachable()).toBe(true);
    expect(oauth.refreshToken).not.toHaveBeenCalled();

    oauth.discoveryLoaded();
    expect(auth.signInServiceUnreachable()).toBe(false);
    await expect(auth.loaded()).resolves.toBeUndefined();
  });
});

describe('AuthService events', () => {
  it('loads the user on every token and signs out on an error event', async () => {
    vi.useFakeTimers();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    TestBed.inject(AuthService);
    oauth.events$.next(new OAuthSuccessEvent('token_received'));
    expect(userService.loadUser).toHaveBeenCalledOnce();

    const failure = new OAuthErrorEvent('token_refresh_error', { status: 400 });
    oauth.events$.next(failure);
    expect(console.error).toHaveBeenCalledWith('OAuth Error:', failure);
    expect(document.body.textContent).toContain('Fehler beim Authentifizieren. Bitte melden Sie sich erneut an.');
    expect(oauth.logOut).toHaveBeenCalledExactlyOnceWith(true);
    expect(userService.logout).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(100);
    expect(userService.logout).toHaveBeenCalledOnce();
  });
});

describe('AuthService without a browser', () => {
  const globals = globalThis as Record<string, unknown>;
  afterEach(() => {
    delete globals['__TARNWELL_SHELL__'];
    delete globals['__TARNWELL_IPC__'];
  });

  it.each([
    ['the sign-in address', 'https://sso.tarnwell.de/connect/authorize?state=n-1', true],
    ['a sign-out address', 'https://sso.tarnwell.de/connect/logout?id_token_hint=x', false],
  ])('offers %s to be opened by hand when the shell could not start a browser: %s', async (_, uri, offered) => {
    globals['__TARNWELL_SHELL__'] = true;
    globals['__TARNWELL_IPC__'] = {
      invoke: vi.fn().mockRejectedValue('Operation not supported'),
      registerCallback: () => 1,
      unregisterCallback: () => undefined,
    };
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const auth = TestBed.inject(AuthService);
    void auth.init('https://app.tarnwell.de');
    const { openUri } = oauth.configure.mock.calls[0][0] as { openUri: (uri: string) => void };

    openUri(uri);
    await vi.waitFor(() => expect(consoleError).toHaveBeenCalledWith('Error opening URI:', 'Operation not supported'));
    expect(auth.unopenedSignInAddress()).toBe(offered ? uri : null);

    // A new attempt starts without the old address; a received token ends the offer.
    oauth.discoveryLoaded();
    await auth.login();
    expect(auth.unopenedSignInAddress()).toBeNull();
    auth.unopenedSignInAddress.set(uri);
    oauth.events$.next(new OAuthSuccessEvent('token_received'));
    expect(auth.unopenedSignInAddress()).toBeNull();
  });
});

describe('AuthService.logout', () => {
  it('ends the identity provider session only when there was a sign-in to end', () => {
    const auth = TestBed.inject(AuthService);
    oauth.idToken = 'id-1';
    auth.logout();
    oauth.idToken = '';
    auth.logout();
    expect(oauth.logOut.mock.calls).toEqual([[false], [true]]);
  });
});

describe('signedInGuard', () => {
  const runGuard = (url: string) =>
    TestBed.runInInjectionContext(() =>
      signedInGuard({} as ActivatedRouteSnapshot, { url } as RouterStateSnapshot),
    ) as Promise<boolean>;

  it.each([
    // [target, stored access token, refresh works, allowed, navigates to]
    ['/login', 'a-1', false, false, ['']],
    ['/login', null, true, false, ['']],
    ['/login', null, false, true, null],
    ['/12/alarm', 'a-1', false, true, null],
    ['/12/alarm', null, true, true, null],
    ['/12/alarm', null, false, false, ['login']],
  ])('%s with token %j, refresh working %j: allowed %j, navigates to %j', async (url, token, refreshWorks, allowed, target) => {
    const navigate = vi.spyOn(TestBed.inject(Router), 'navigate').mockResolvedValue(true);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    oauth.accessToken = token;
    oauth.refreshTokenValue = refreshWorks ? 'r-1' : null;
    oauth.refreshToken.mockImplementation(async () => (oauth.accessToken = 'a-2'));
    TestBed.inject(AuthService);
    oauth.discoveryLoaded();

    expect(await runGuard(url)).toBe(allowed);
    if (target) expect(navigate).toHaveBeenCalledWith(target);
    else expect(navigate).not.toHaveBeenCalled();
  });

  it('lets the user reach the sign-in page when the identity provider cannot be reached', async () => {
    vi.useFakeTimers();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const auth = TestBed.inject(AuthService);
    oauth.loadDiscoveryDocumentAndTryLogin.mockRejectedValue(new Error('connection refused'));
    await expect(auth.init('https://app.tarnwell.de')).rejects.toThrow('connection refused');

    expect(await runGuard('/login')).toBe(true);
    expect(console.error).toHaveBeenCalledWith('Error loading authentication status:', expect.any(Error));
    expect(console.error).toHaveBeenCalledWith('Silent refresh failed:', expect.any(Error));
  });
});
