import { HttpErrorResponse } from '@angular/common/http';
import { TestBed } from '@angular/core/testing';
import { ActivatedRouteSnapshot, Router, RouterStateSnapshot } from '@angular/router';
import { OAuthErrorEvent, OAuthEvent, OAuthInfoEvent, OAuthSuccessEvent } from 'angular-oauth2-oidc';
import { Subject } from 'rxjs';

import { PLATFORM } from '../shell/platform';
import { FakePlatform } from '../shell/testing/fake-platform';
import { NoticeService } from '../sign-in/notice.service';
import { LazySnackBar } from '../snack-bar/lazy-snack-bar';
import { UserService } from '../user/user.service';
import { AuthService, signInStateBoundMs, signOutPageNotOpenedNotice } from './auth.service';
import { firstRetryDelayMs, maxRetryDelayMs } from './retry-schedule';
import { signInAnswerLifetimeMs, signOutAnswerLifetimeMs } from './identity-provider-answer';
import { OidcStorage } from './oidc-storage';
import { SIGN_IN_CLIENT } from './sign-in-client';
import { describeSignInError } from './sign-in-failure';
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
  clientId = 'orvane';
  issuer = 'https://sso.tarnwell.de';
  loginUrl = 'https://sso.tarnwell.de/connect/authorize';
  logoutUrl = 'https://sso.tarnwell.de/connect/logout';
  revocationEndpoint = 'https://sso.tarnwell.de/connect/revocation';
  initCodeFlow = vi.fn();
  setupAutomaticSilentRefresh = vi.fn();
  loadDiscoveryDocument = vi.fn(() => new Promise<OAuthSuccessEvent>(() => undefined));
  tryLoginCodeFlow = vi.fn<(options?: object) => Promise<void>>(async () => undefined);
  logOut = vi.fn();

  discoveryLoaded(discoveryDocument: Record<string, unknown> = {}): OAuthSuccessEvent {
    const event = new OAuthSuccessEvent('discovery_document_loaded', { discoveryDocument });
    this.events$.next(event);
    return event;
  }
}

/** The sign-in client's storage: entries by name, as `OidcStorage` keeps them in memory. */
class FakeEntries {
  readonly values = new Map<string, string>();
  getItem = (name: string) => this.values.get(name) ?? null;
  setItem = (name: string, value: string) => void this.values.set(name, value);
  removeItem = (name: string) => void this.values.delete(name);
}

let oauth: FakeOAuthService;
let entries: FakeEntries;
let userService: { loadUser: ReturnType<typeof vi.fn>; logout: ReturnType<typeof vi.fn> };

beforeEach(() => {
  oauth = new FakeOAuthService();
  entries = new FakeEntries();
  userService = { loadUser: vi.fn().mockResolvedValue(undefined), logout: vi.fn() };
  TestBed.configureTestingModule({
    providers: [
      { provide: SIGN_IN_CLIENT, useValue: oauth },
      { provide: OidcStorage, useValue: entries },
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
    expect(console.error).toHaveBeenCalledWith('OAuth Error:', describeSignInError(failure));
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
    oauth.loadDiscoveryDocument
      .mockImplementationOnce(async () => {
        oauth.events$.next(new OAuthErrorEvent('discovery_document_load_error', new TypeError('Failed to fetch')));
        throw new TypeError('Failed to fetch');
      })
      .mockImplementationOnce(async () => oauth.discoveryLoaded());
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

describe('AuthService takes a sign-in answer once, and only the one it waits for', () => {
  const issuer = 'https://sso.tarnwell.de';
  const answer = (state = 'n-1', extra = `&iss=${encodeURIComponent(issuer)}`) => `?code=c-1&state=${state}&session_state=s-1${extra}`;
  const attempt = ['nonce', 'PKCE_verifier', 'sign_in_expires_at'];

  /** The page at `address`, a sign-in started here (nonce n-1) that waits `waitsMs` more. */
  async function arrive(address: string, { waitsMs = 60_000, issuerAlwaysNamed = true } = {}) {
    history.replaceState(null, '', address);
    entries.setItem('nonce', 'n-1');
    entries.setItem('PKCE_verifier', 'v-1');
    entries.setItem('sign_in_expires_at', String(Date.now() + waitsMs));
    const auth = TestBed.inject(AuthService);
    oauth.loadDiscoveryDocument.mockImplementation(async () =>
      oauth.discoveryLoaded({ authorization_response_iss_parameter_supported: issuerAlwaysNamed }),
    );
    await auth.init('https://app.tarnwell.de');
    return auth;
  }
  const attemptLeft = () => attempt.filter((name) => entries.getItem(name) !== null);

  beforeEach(() => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(TestBed.inject(Router), 'navigateByUrl').mockResolvedValue(true);
  });
  afterEach(() => history.replaceState(null, '', '/'));

  it.each([
    // [case, address, waits for ms, exchanged, the attempt's entries left]
    ['its own answer at the callback', `/callback${answer()}`, 60_000, true, []],
    ['an answer at another path', `/12/alarm${answer()}`, 60_000, false, attempt],
    ['the answer to another sign-in', `/callback${answer('n-2')}`, 60_000, false, attempt],
    ['an answer after the sign-in stopped waiting', `/callback${answer()}`, -1, false, []],
    ['an answer of another identity provider', `/callback${answer('n-1', '&iss=https%3A%2F%2Fsso.attacker.example')}`, 60_000, false, []],
    ['an answer without the issuer it promised to name', `/callback${answer('n-1', '')}`, 60_000, false, []],
  ])('%s: exchanged %j, leaves %j', async (_, address, waitsMs, exchanged, left) => {
    await arrive(address, { waitsMs });
    expect(oauth.tryLoginCodeFlow).toHaveBeenCalledTimes(exchanged ? 1 : 0);
    if (exchanged) {
      expect(oauth.tryLoginCodeFlow).toHaveBeenCalledWith({ customHashFragment: answer(), preventClearHashAfterLogin: true });
    }
    expect(attemptLeft()).toEqual(left);
    // The answer leaves the address whatever becomes of it.
    expect(location.search).toBe('');
  });

  it('ends the attempt when the exchange fails, and refuses the same answer delivered again', async () => {
    oauth.tryLoginCodeFlow.mockRejectedValueOnce(new OAuthErrorEvent('token_error', {}));
    const auth = await arrive(`/callback${answer()}`);
    expect(attemptLeft()).toEqual([]);

    history.replaceState(null, '', `/callback${answer()}`);
    await auth.takeSignInAnswer();
    expect(oauth.tryLoginCodeFlow).toHaveBeenCalledOnce();
    expect(console.warn).toHaveBeenCalledWith('Ignored a sign-in answer: no sign-in started here waits for one.');
    expect(TestBed.inject(Router).navigateByUrl).toHaveBeenCalledWith('/', { replaceUrl: true });
  });

  it('starts each sign-in with a new deadline for its answer', async () => {
    const auth = TestBed.inject(AuthService);
    oauth.discoveryLoaded();
    const before = Date.now();
    await auth.login();
    expect(Number(entries.getItem('sign_in_expires_at')) - before).toBeGreaterThanOrEqual(signInAnswerLifetimeMs);
    expect(oauth.initCodeFlow).toHaveBeenCalledOnce();
  });
});

describe('AuthService.logout ends the sign-in here first', () => {
  let platform: FakePlatform;
  let auth: AuthService;

  beforeEach(() => {
    platform = new FakePlatform({ signInReturn: 'program-link' });
    TestBed.overrideProvider(PLATFORM, { useValue: platform });
    auth = TestBed.inject(AuthService);
    oauth.discoveryLoaded();
    oauth.idToken = 'id-1';
    oauth.logOut.mockImplementation(() => {
      oauth.idToken = '';
      oauth.refreshTokenValue = null;
    });
  });

  const awaitedState = () => (JSON.parse(entries.getItem('sign_out_awaited') ?? 'null') as { state: string } | null)?.state;

  it('removes the tokens, revokes the refresh token, then opens the sign-out page with a one-time state', async () => {
    auth.logout();
    expect(oauth.logOut).toHaveBeenCalledExactlyOnceWith(true);
    await vi.waitFor(() => expect(platform.openedUrls).toHaveLength(1));

    expect(platform.requests.map(({ url, init }) => [url, init.method, String(init.body)])).toEqual([
      ['https://sso.tarnwell.de/connect/revocation', 'POST', 'token=r-1&token_type_hint=refresh_token&client_id=orvane'],
    ]);
    const opened = new URL(platform.openedUrls[0]);
    expect(`${opened.origin}${opened.pathname}`).toBe('https://sso.tarnwell.de/connect/logout');
    expect(opened.searchParams.get('post_logout_redirect_uri')).toBe('tarnwell-orvane://logout');
    expect(opened.searchParams.get('state')).toBe(awaitedState());
    expect(awaitedState()).toMatch(/^[\w-]{43}$/);
  });

  it('signs out here all the same when the sign-out page cannot be opened, and says so', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    platform.openUrlFailure = new Error('Not allowed to open url https://sso.tarnwell.de/connect/logout?state=secret');
    const told = vi.spyOn(TestBed.inject(NoticeService), 'lasting').mockImplementation(() => undefined);
    auth.logout();

    await vi.waitFor(() => expect(told).toHaveBeenCalledWith(signOutPageNotOpenedNotice, 'Verstanden'));
    expect(oauth.logOut).toHaveBeenCalledExactlyOnceWith(true);
    expect(platform.requests).toHaveLength(1);
    expect(entries.getItem('sign_out_awaited')).toBeNull();
    expect(JSON.stringify(vi.mocked(console.error).mock.calls)).not.toContain('secret');
  });

  it('opens nothing and revokes nothing without a sign-in', async () => {
    oauth.idToken = '';
    oauth.refreshTokenValue = null;
    auth.logout();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(platform.requests).toEqual([]);
    expect(platform.openedUrls).toEqual([]);
  });

  it.each([
    // [case, the answer's state, taken]
    ['the answer to its own sign-out', 'own', true],
    ['a link with another state', 'forged', false],
    ['a link without a state', null, false],
  ])('takes %s: %j', async (_, state, taken) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    auth.logout();
    await vi.waitFor(() => expect(platform.openedUrls).toHaveLength(1));
    const own = awaitedState();
    oauth.logOut.mockClear();

    expect(auth.completeSignOut(state === 'own' ? (own ?? null) : state)).toBe(taken);
    expect(oauth.logOut).toHaveBeenCalledTimes(taken ? 1 : 0);
    // Taken once: the same answer again is ignored.
    expect(auth.completeSignOut(own ?? null)).toBe(!taken);
  });

  it('takes no answer once the sign-out has stopped waiting for it', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    auth.logout();
    await vi.waitFor(() => expect(platform.openedUrls).toHaveLength(1));
    const own = awaitedState() ?? null;
    vi.setSystemTime(Date.now() + signOutAnswerLifetimeMs);
    expect(auth.completeSignOut(own)).toBe(false);
    expect(entries.getItem('sign_out_awaited')).toBeNull();
    expect(console.warn).toHaveBeenCalledOnce();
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
    oauth.loadDiscoveryDocument.mockRejectedValue(new Error('connection refused'));
    await expect(auth.init('https://app.tarnwell.de')).rejects.toThrow('connection refused');

    expect(await runGuard('/login')).toBe(true);
    expect(console.error).toHaveBeenCalledWith('Error loading authentication status:', expect.any(Error));
    expect(console.error).toHaveBeenCalledWith('Silent refresh failed:', expect.any(Error));
  });
});
