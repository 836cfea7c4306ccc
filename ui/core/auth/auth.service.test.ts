import { HttpErrorResponse } from '@angular/common/http';
import { TestBed } from '@angular/core/testing';
import { ActivatedRouteSnapshot, Router, RouterStateSnapshot } from '@angular/router';
import { OAuthErrorEvent, OAuthEvent, OAuthInfoEvent, OAuthSuccessEvent } from 'angular-oauth2-oidc';
import { Subject } from 'rxjs';

import { PLATFORM } from '../shell/platform';
import { FakePlatform } from '../shell/testing/fake-platform';
import { LazySnackBar } from '../snack-bar/lazy-snack-bar';
import { UserService } from '../user/user.service';
import { AuthService, signInStateBoundMs } from './auth.service';
import { firstRetryDelayMs, maxRetryDelayMs } from './retry-schedule';
import { SIGN_IN_CLIENT } from './sign-in-client';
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
      { provide: SIGN_IN_CLIENT, useValue: oauth },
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
  const refused = new HttpErrorResponse({ status: 400, error: { error: 'invalid_grant' } });
  const unavailable = new HttpErrorResponse({ status: 503, error: 'Service Unavailable' });

  it('loads the user on every token', () => {
    const auth = TestBed.inject(AuthService);
    expect(auth.receivedTokens()).toBe(0);
    oauth.events$.next(new OAuthSuccessEvent('token_received'));
    expect(userService.loadUser).toHaveBeenCalledOnce();
    expect(auth.receivedTokens()).toBe(1);
  });

  it.each([
    // [event, reason, signs out, back to the sign-in page]
    ['token_refresh_error', refused, true, false],
    ['token_refresh_error', new HttpErrorResponse({ status: 401, error: { error: 'invalid_client' } }), true, false],
    ['token_validation_error', 'Wrong nonce', true, false],
    ['token_refresh_error', unavailable, false, false],
    ['token_refresh_error', new TypeError('Failed to fetch'), false, false],
    ['discovery_document_load_error', new TypeError('Failed to fetch'), false, false],
    ['code_error', {}, false, true],
    ['invalid_nonce_in_state', null, false, true],
  ])('%s (%j): signs out %j, to the sign-in page %j', async (type, reason, signsOut, toSignIn) => {
    vi.useFakeTimers();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const navigate = vi.spyOn(TestBed.inject(Router), 'navigateByUrl').mockResolvedValue(true);
    const notice = vi.spyOn(TestBed.inject(LazySnackBar), 'open');
    TestBed.inject(AuthService);
    oauth.idToken = 'id-1';

    const failure = new OAuthErrorEvent(type as OAuthErrorEvent['type'], reason as object);
    oauth.events$.next(failure);
    expect(console.error).toHaveBeenCalledWith('OAuth Error:', failure);
    const told = notice.mock.calls.some(([message]) => message === 'Fehler beim Authentifizieren. Bitte melden Sie sich erneut an.');
    expect(told).toBe(signsOut || toSignIn);
    // Signed out here only: the identity provider's sign-out page does not open by itself.
    expect(oauth.logOut.mock.calls).toEqual(signsOut ? [[true]] : []);
    await vi.advanceTimersByTimeAsync(100);
    expect(userService.logout).toHaveBeenCalledTimes(signsOut ? 1 : 0);
    expect(navigate).toHaveBeenCalledTimes(toSignIn ? 1 : 0);
  });
});

describe('AuthService keeps the sign-in through network failures', () => {
  /** The sign-in client's refresh as the library does it: an event, then the promise. */
  function refreshAnswers(...answers: (HttpErrorResponse | Error | 'ok')[]): void {
    for (const answer of answers) {
      oauth.refreshToken.mockImplementationOnce(async () => {
        if (answer === 'ok') {
          oauth.accessToken = 'a-new';
          oauth.events$.next(new OAuthSuccessEvent('token_received'));
          return {};
        }
        oauth.events$.next(new OAuthErrorEvent('token_refresh_error', answer));
        throw answer;
      });
    }
  }

  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });

  it('retries a refresh that met a 503 or no answer with growing waits, then keeps the new token', async () => {
    const auth = TestBed.inject(AuthService);
    oauth.discoveryLoaded();
    refreshAnswers(new HttpErrorResponse({ status: 503 }), new TypeError('Failed to fetch'), 'ok');

    expect(await auth.refreshToken()).toBe(false);
    expect(oauth.logOut).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(firstRetryDelayMs - 1);
    expect(oauth.refreshToken).toHaveBeenCalledOnce();
    await vi.advanceTimersByTimeAsync(1);
    expect(oauth.refreshToken).toHaveBeenCalledTimes(2);
    // The second wait is twice the first.
    await vi.advanceTimersByTimeAsync(2 * firstRetryDelayMs - 1);
    expect(oauth.refreshToken).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(oauth.refreshToken).toHaveBeenCalledTimes(3);

    expect(await auth.getAccessToken()).toBe('a-new');
    expect(oauth.logOut).not.toHaveBeenCalled();
    // Nothing left to retry.
    await vi.advanceTimersByTimeAsync(10 * maxRetryDelayMs);
    expect(oauth.refreshToken).toHaveBeenCalledTimes(3);
  });

  it('never waits longer than the bound between two tries', async () => {
    const auth = TestBed.inject(AuthService);
    oauth.discoveryLoaded();
    oauth.refreshToken.mockImplementation(async () => {
      oauth.events$.next(new OAuthErrorEvent('token_refresh_error', new TypeError('Failed to fetch')));
      throw new TypeError('Failed to fetch');
    });
    await auth.refreshToken();
    await vi.advanceTimersByTimeAsync(10 * maxRetryDelayMs);
    const tries = oauth.refreshToken.mock.calls.length;
    await vi.advanceTimersByTimeAsync(maxRetryDelayMs);
    expect(oauth.refreshToken.mock.calls.length).toBe(tries + 1);
  });

  it.each<[string, (program: FakePlatform) => void]>([
    ['the window event "online"', () => window.dispatchEvent(new Event('online'))],
    ['the window event "focus"', () => window.dispatchEvent(new Event('focus'))],
    ["the program's window gaining focus", (program) => program.focusWindow()],
  ])('tries again at once on %s', async (_, happen) => {
    const program = new FakePlatform();
    TestBed.overrideProvider(PLATFORM, { useValue: program });
    const auth = TestBed.inject(AuthService);
    oauth.discoveryLoaded();
    refreshAnswers(new TypeError('Failed to fetch'), 'ok');
    await auth.refreshToken();
    await vi.waitFor(() => expect(program.subscriptions.focus).toBe(1));

    happen(program);
    await vi.waitFor(() => expect(oauth.refreshToken).toHaveBeenCalledTimes(2));
    expect(auth.hasValidAccessToken()).toBe(true);
    // Without a waiting retry the event does nothing.
    happen(program);
    await vi.advanceTimersByTimeAsync(maxRetryDelayMs);
    expect(oauth.refreshToken).toHaveBeenCalledTimes(2);
  });

  it('signs out when a retried refresh meets a refused grant, and stops trying', async () => {
    const auth = TestBed.inject(AuthService);
    oauth.discoveryLoaded();
    oauth.logOut.mockImplementation(() => (oauth.refreshTokenValue = null));
    refreshAnswers(new HttpErrorResponse({ status: 502 }), new HttpErrorResponse({ status: 400, error: { error: 'invalid_grant' } }));
    await auth.refreshToken();
    await vi.advanceTimersByTimeAsync(firstRetryDelayMs);

    expect(oauth.logOut).toHaveBeenCalledOnce();
    await vi.advanceTimersByTimeAsync(10 * maxRetryDelayMs);
    expect(oauth.refreshToken).toHaveBeenCalledTimes(2);
  });

  it('loads the discovery document again after it failed at start, then refreshes the expired token', async () => {
    const auth = TestBed.inject(AuthService);
    oauth.loadDiscoveryDocumentAndTryLogin
      .mockImplementationOnce(async () => {
        oauth.events$.next(new OAuthErrorEvent('discovery_document_load_error', new TypeError('Failed to fetch')));
        throw new TypeError('Failed to fetch');
      })
      .mockImplementationOnce(async () => {
        oauth.discoveryLoaded();
        return true;
      });
    refreshAnswers('ok');

    await expect(auth.init('https://app.tarnwell.de')).rejects.toThrow('Failed to fetch');
    expect(auth.signInServiceUnreachable()).toBe(true);
    expect(oauth.logOut).not.toHaveBeenCalled();

    window.dispatchEvent(new Event('online'));
    await vi.waitFor(() => expect(oauth.refreshToken).toHaveBeenCalledOnce());
    expect(auth.signInStateKnown()).toBe(true);
    expect(auth.signInServiceUnreachable()).toBe(false);
    expect(await auth.getAccessToken()).toBe('a-new');
    expect(oauth.logOut).not.toHaveBeenCalled();
  });
});

describe('AuthService refreshes one at a time', () => {
  it('sends one token request for the guard, the automatic refresh and an API request at once', async () => {
    vi.useFakeTimers();
    const auth = TestBed.inject(AuthService);
    oauth.discoveryLoaded();
    const refresh = deferred<unknown>();
    oauth.refreshToken.mockReturnValue(refresh.promise);

    const guard = TestBed.runInInjectionContext(() =>
      signedInGuard({} as ActivatedRouteSnapshot, { url: '/12/alarm' } as RouterStateSnapshot),
    ) as Promise<boolean>;
    const apiRequest = auth.getAccessToken();
    oauth.events$.next(new OAuthInfoEvent('token_expires', 'access_token'));
    await vi.advanceTimersByTimeAsync(1000);

    expect(oauth.refreshToken).toHaveBeenCalledOnce();
    oauth.accessToken = 'a-2';
    refresh.resolve({});
    expect(await guard).toBe(true);
    expect(await apiRequest).toBe('a-2');
    expect(oauth.refreshToken).toHaveBeenCalledOnce();
  });

  it('runs the automatic refresh once per burst of expiry announcements, and not after a sign-out', async () => {
    vi.useFakeTimers();
    TestBed.inject(AuthService);
    oauth.discoveryLoaded();
    oauth.refreshToken.mockResolvedValue({});

    oauth.events$.next(new OAuthInfoEvent('token_expires', 'access_token'));
    oauth.events$.next(new OAuthInfoEvent('token_expires', 'id_token'));
    await vi.advanceTimersByTimeAsync(1000);
    expect(oauth.refreshToken).toHaveBeenCalledOnce();

    oauth.events$.next(new OAuthInfoEvent('logout'));
    oauth.events$.next(new OAuthInfoEvent('token_expires', 'access_token'));
    await vi.advanceTimersByTimeAsync(1000);
    expect(oauth.refreshToken).toHaveBeenCalledOnce();
  });
});

describe('AuthService without a browser', () => {
  it.each([
    ['the sign-in address', 'https://sso.tarnwell.de/connect/authorize?state=n-1', true],
    ['a sign-out address', 'https://sso.tarnwell.de/connect/logout?id_token_hint=x', false],
  ])('offers %s to be opened by hand when the shell could not start a browser: %s', async (_, uri, offered) => {
    const platform = new FakePlatform({ signInReturn: 'program-link' });
    platform.openUrlFailure = 'Operation not supported';
    TestBed.overrideProvider(PLATFORM, { useValue: platform });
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
