import { DestroyRef, inject, Injectable, Injector, signal } from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { Router } from '@angular/router';
import { OAuthErrorEvent, OAuthEvent, OAuthSuccessEvent } from 'angular-oauth2-oidc';
import { debounceTime, filter } from 'rxjs';

import { isDevelopmentBuild } from '../build-settings';
import { SingleFlight } from '../in-flight/single-flight';
import { PLATFORM, Unsubscribe } from '../shell/platform';
import { LazySnackBar } from '../snack-bar/lazy-snack-bar';
import { NoticeService } from '../sign-in/notice.service';
import { UserService } from '../user/user.service';
import { buildAuthConfig } from './auth-config';
import {
  AwaitedAnswer,
  awaitedAnswerText,
  isAwaitedSignOutAnswer,
  judgeSignInAnswer,
  oneTimeValue,
  readAwaitedAnswer,
  signInAnswerLifetimeMs,
  signInAnswerParameters,
  signOutAnswerLifetimeMs,
} from './identity-provider-answer';
import { OidcStorage } from './oidc-storage';
import { RetrySchedule } from './retry-schedule';
import { SIGN_IN_CLIENT } from './sign-in-client';
import { classifySignInError, describeSignInError, loggableError } from './sign-in-failure';
import { signOutRoute } from './sign-out-address';

/**
 * How long anything waits for the identity provider's discovery document before the
 * sign-in service counts as unreachable: the guards then let the user reach the sign-in
 * page (with its custom-server form) instead of leaving the window blank.
 */
export const signInStateBoundMs = 15_000;

/** The delay between the local sign-out and emptying the user records. */
const userLogoutDelayMs = 100;

/**
 * The automatic refresh waits this long after an expiry announcement, so that the access and
 * the ID token expiring together cause one refresh.
 */
const expiryQuietMs = 1000;

/**
 * How long a sign-out waits for the revocation of the refresh token before it opens the
 * identity provider's sign-out page (which, in a browser, leaves the page).
 */
const revocationWaitMs = 3000;

/** The stored entry: until when the sign-in started here waits for its answer (milliseconds as text). */
const signInExpiryEntry = 'sign_in_expires_at';
/** The stored entry: the sign-out started here that waits for its answer (`AwaitedAnswer` as JSON). */
const signOutEntry = 'sign_out_awaited';

export const signOutPageNotOpenedNotice =
  'Sie wurden abgemeldet. Die Abmeldeseite des Anmeldedienstes konnte nicht geöffnet werden.';

/** Why a wait for the sign-in state ended without it. */
export class SignInServiceUnreachableError extends Error {
  constructor() {
    super('the sign-in service cannot be reached');
    this.name = 'SignInServiceUnreachableError';
  }
}

interface Waiter {
  resolve(): void;
  reject(error: Error): void;
}

/**
 * The one sign-in client of the user interface: configures it for the service address,
 * keeps its tokens fresh, hands out the access token and signs the user out.
 */
@Injectable({ providedIn: 'root' })
export class AuthService {
  private readonly oauth = inject(SIGN_IN_CLIENT);
  private readonly injector = inject(Injector);
  private readonly snackBar = inject(LazySnackBar);
  private readonly platform = inject(PLATFORM);
  private readonly entries = inject(OidcStorage);

  /** True once the first discovery document has loaded; stays true for the page's life. */
  readonly signInStateKnown = signal(false);
  /** True while the sign-in state is unknown and the identity provider did not answer in time. */
  readonly signInServiceUnreachable = signal(false);
  /**
   * The identity provider's sign-in address when the system browser could not be opened with
   * it: the sign-in page offers it to be opened by hand. The answer comes back through the
   * program's scheme as usual.
   */
  readonly unopenedSignInAddress = signal<string | null>(null);
  /** The sign-in client's events, for the sign-in pages. */
  readonly events = this.oauth.events;
  /**
   * How many tokens have arrived in this document. A state, not only the event: the callback
   * page may be created after the sign-in it waits for has completed, and the sign-in page
   * learns that a retried refresh has brought the sign-in back.
   */
  readonly receivedTokens = signal(0);

  /**
   * The refresh started by `getAccessToken` and shared by everyone who asks meanwhile. A failed
   * one stays, so that no caller tries again until a token is stored again.
   */
  private readonly sharedRefresh = new SingleFlight<boolean>({ keep: (refreshed) => !refreshed });
  /**
   * The one token request in flight, whoever started it: the identity provider rotates the
   * refresh token and revokes the whole grant when a used one comes back, so two refreshes
   * side by side would end the sign-in.
   */
  private readonly refreshInFlight = new SingleFlight<boolean>();
  /** Whether the automatic refresh may run: not after a sign-out, until the next token. */
  private automaticRefresh = true;
  /** Whether the current configuration's discovery document has not loaded yet. */
  private discoveryPending = false;
  /** Tries again what failed for want of the network: discovery, then the refresh. */
  private readonly retries = new RetrySchedule(() => this.recover());
  private readonly waiters = new Set<Waiter>();
  private unreachableTimer: ReturnType<typeof setTimeout> | undefined;
  private userLogoutTimer: ReturnType<typeof setTimeout> | undefined;
  private serviceUrl: string | null = null;
  /** Whether the discovery document says that every sign-in answer names its issuer (RFC 9207). */
  private issuerAlwaysNamed = false;
  private stopWindowFocus: Unsubscribe | undefined;
  private destroyed = false;

  constructor() {
    this.oauth.events.pipe(takeUntilDestroyed()).subscribe((event) => this.handle(event));
    this.oauth.events
      .pipe(
        filter((event) => event.type === 'token_expires'),
        debounceTime(expiryQuietMs),
        takeUntilDestroyed(),
      )
      .subscribe(() => this.refreshBeforeExpiry());
    const stopFollowing = this.followConnectivity();
    inject(DestroyRef).onDestroy(() => {
      this.destroyed = true;
      clearTimeout(this.unreachableTimer);
      clearTimeout(this.userLogoutTimer);
      this.retries.reset();
      stopFollowing();
    });
  }

  get clientID(): string | undefined {
    return this.oauth.clientId;
  }

  /** The identity provider's sign-out page. */
  get logoutUrl(): string {
    return `${this.oauth.issuer ?? ''}/connect/logout`;
  }

  hasValidAccessToken(): boolean {
    return this.oauth.hasValidAccessToken();
  }

  /**
   * Sets the sign-in client up for a service address, loads the identity provider's
   * discovery document and completes a sign-in whose answer is in the page's address.
   */
  async init(serviceUrl: string): Promise<void> {
    this.serviceUrl = serviceUrl;
    this.retries.reset();
    // Configuring starts the expiry timers of a stored token; the refresh they announce is
    // this service's own (see refreshBeforeExpiry), not the client's, which would run beside
    // the other refreshes.
    this.oauth.configure(buildAuthConfig(serviceUrl, this.platform, (uri) => this.browserNotOpened(uri)));
    this.automaticRefresh = true;
    if (!this.signInStateKnown()) this.startUnreachableBound();
    await this.loadDiscovery();
  }

  /**
   * Opens the identity provider's sign-in page. While the identity provider could not be
   * reached, this first tries the service address once more.
   */
  async login(): Promise<void> {
    if (!this.signInStateKnown() && this.signInServiceUnreachable() && this.serviceUrl !== null) {
      await this.init(this.serviceUrl);
    }
    await this.loaded();
    this.unopenedSignInAddress.set(null);
    // The answer is taken only while this sign-in waits for it; the nonce is its one-time value.
    this.entries.setItem(signInExpiryEntry, String(Date.now() + signInAnswerLifetimeMs));
    this.oauth.initCodeFlow();
  }

  /**
   * Signs out: the sign-in ends here first (its tokens go and the refresh token is revoked at
   * the identity provider), then the user records are emptied and the identity provider's
   * sign-out page opens, when it is known and there was a sign-in to end. That page answers
   * through the logout page, which takes the answer only while this sign-out waits for it
   * (`completeSignOut`). Without `atIdentityProvider` only the local sign-in ends.
   */
  logout({ atIdentityProvider = true }: { atIdentityProvider?: boolean } = {}): void {
    this.retries.reset();
    const refreshToken = this.oauth.getRefreshToken();
    const hadSignIn = !!(refreshToken || this.oauth.getIdToken() || this.oauth.getAccessToken());
    const endSessionUrl = atIdentityProvider && hadSignIn ? this.endSessionUrl() : null;
    try {
      this.oauth.logOut(true);
    } catch (error) {
      console.error('Error signing out:', loggableError(error));
    }
    this.forgetSignInAttempt();
    clearTimeout(this.userLogoutTimer);
    this.userLogoutTimer = setTimeout(() => this.userService().logout(), userLogoutDelayMs);
    const revoked = refreshToken ? this.revoke(refreshToken) : Promise.resolve();
    if (endSessionUrl !== null) void this.endSessionAtIdentityProvider(endSessionUrl, revoked);
  }

  /**
   * The logout page's answer from the identity provider. Taken only when it carries the state
   * of the sign-out that this program started and that still waits: any other link to the
   * logout page (a web page, a mail, a second start) changes nothing. Yields whether it was taken.
   */
  completeSignOut(state: string | null): boolean {
    const awaited = readAwaitedAnswer(this.entries.getItem(signOutEntry), Date.now());
    if (!isAwaitedSignOutAnswer(state, awaited)) {
      if (awaited === null) this.entries.removeItem(signOutEntry);
      console.warn('Ignored a sign-out answer that no sign-out started here waits for.');
      return false;
    }
    this.entries.removeItem(signOutEntry);
    console.warn('The identity provider has ended its session; this sign-out is complete.');
    this.logout({ atIdentityProvider: false });
    return true;
  }

  /**
   * Refreshes the tokens with the stored refresh token: true when that worked, false when
   * there is none or the refresh failed. Fails when the sign-in service cannot be reached.
   * Joins the refresh in flight, if any: there is never more than one token request.
   */
  async refreshToken(): Promise<boolean> {
    await this.loaded();
    if (!this.oauth.getRefreshToken()) return false;
    return this.refreshInFlight.run(() => this.refreshOnce());
  }

  /**
   * Fulfilled once the sign-in state is known; rejected with `SignInServiceUnreachableError`
   * when the identity provider does not answer within the bound.
   */
  loaded(): Promise<void> {
    if (this.signInStateKnown()) return Promise.resolve();
    if (this.signInServiceUnreachable()) return Promise.reject(new SignInServiceUnreachableError());
    return new Promise<void>((resolve, reject) => {
      const timer = setTimeout(() => this.markUnreachable(), signInStateBoundMs);
      this.waiters.add({
        resolve: () => {
          clearTimeout(timer);
          resolve();
        },
        reject: (error) => {
          clearTimeout(timer);
          reject(error);
        },
      });
    });
  }

  /**
   * The access token for an API request, refreshed first when it has expired. Concurrent
   * callers share one refresh; after a failed one, callers get no token (and no new attempt)
   * until a token is stored again.
   */
  async getAccessToken(): Promise<string | null> {
    try {
      await this.loaded();
    } catch {
      return this.validAccessToken();
    }
    const valid = this.validAccessToken();
    if (valid !== null) return valid;
    const refreshed = await this.sharedRefresh.run(() =>
      this.refreshToken().catch((error: unknown) => {
        console.error('Error refreshing token:', error);
        return false;
      }),
    );
    return refreshed ? this.validAccessToken() : null;
  }

  private validAccessToken(): string | null {
    if (!this.oauth.hasValidAccessToken()) return null;
    // A stored valid token ends the wait that a failed refresh imposed.
    this.sharedRefresh.forget();
    return this.oauth.getAccessToken() || null;
  }

  private async refreshOnce(): Promise<boolean> {
    try {
      await this.oauth.refreshToken();
      return true;
    } catch (error) {
      console.error('Error refreshing token:', error);
      return false;
    }
  }

  /** A token has reached 0.75 of its lifetime and no other announcement followed. */
  private refreshBeforeExpiry(): void {
    if (!this.automaticRefresh) return;
    this.refreshToken().catch((error: unknown) => console.error('Error refreshing token:', error));
  }

  private async loadDiscovery(): Promise<void> {
    this.discoveryPending = true;
    try {
      await this.oauth.loadDiscoveryDocument();
    } catch (error) {
      if (!this.signInStateKnown()) this.markUnreachable();
      throw error;
    }
    await this.takeSignInAnswer();
  }

  /**
   * Completes the sign-in whose answer is in the page's address, when it is the answer to the
   * sign-in that this program started and still waits for. The answer leaves the address at
   * once, and an answer that is used, whatever comes of it, ends the attempt: its nonce and
   * verifier go, so that the same answer can never be used again. `init` calls this once the
   * discovery document has loaded; the callback page calls it too, for an answer that reaches
   * it without a new document.
   */
  async takeSignInAnswer(): Promise<void> {
    await this.loaded();
    const query = new URLSearchParams(location.search);
    const verdict = judgeSignInAnswer({
      path: location.pathname,
      query,
      awaited: this.awaitedSignIn(),
      issuer: this.oauth.issuer ?? '',
      issuerAlwaysNamed: this.issuerAlwaysNamed,
    });
    if (verdict.kind === 'none') return;
    removeSignInAnswerFromAddress();
    if (verdict.kind === 'ignored') {
      console.warn(`Ignored a sign-in answer: ${verdict.reason}.`);
      if (this.awaitedSignIn() === null) this.forgetSignInAttempt();
      if (location.pathname === '/callback') void this.injector.get(Router).navigateByUrl('/', { replaceUrl: true });
      return;
    }
    if (verdict.kind === 'refused') {
      console.warn(`Refused a sign-in answer: ${verdict.reason}.`);
      this.forgetSignInAttempt();
      this.failed(new OAuthErrorEvent('code_error', { reason: verdict.reason }));
      return;
    }
    try {
      // The answer as it came; the address no longer holds it.
      await this.oauth.tryLoginCodeFlow({ customHashFragment: `?${query}`, preventClearHashAfterLogin: true });
    } catch {
      // Announced as an error event, handled there.
    } finally {
      this.forgetSignInAttempt();
    }
  }

  /** The sign-in started here that still waits for its answer, with its nonce as the one-time value. */
  private awaitedSignIn(): AwaitedAnswer | null {
    const nonce = this.entries.getItem('nonce');
    const expiresAt = Number(this.entries.getItem(signInExpiryEntry));
    if (!nonce || !Number.isFinite(expiresAt) || Date.now() >= expiresAt) return null;
    return { state: nonce, expiresAt };
  }

  /** Ends the sign-in attempt: its nonce, PKCE verifier and expiry go. */
  private forgetSignInAttempt(): void {
    for (const name of ['nonce', 'PKCE_verifier', signInExpiryEntry]) this.entries.removeItem(name);
  }

  /** The identity provider's sign-out page as the discovery document names it, or null before one loaded. */
  private endSessionUrl(): string | null {
    return this.signInStateKnown() ? this.oauth.logoutUrl || null : null;
  }

  /**
   * Opens the identity provider's sign-out page with a one-time state, once the revocation has
   * been answered (or has waited long enough). When the system browser cannot be opened, the
   * user is told that the sign-out here has happened all the same.
   */
  private async endSessionAtIdentityProvider(endSessionUrl: string, revoked: Promise<void>): Promise<void> {
    const state = oneTimeValue();
    this.entries.setItem(signOutEntry, awaitedAnswerText({ state, expiresAt: Date.now() + signOutAnswerLifetimeMs }));
    await Promise.race([revoked, new Promise((resolve) => setTimeout(resolve, revocationWaitMs))]);
    const route = signOutRoute(endSessionUrl, this.oauth.clientId ?? '', state, {
      signInReturn: this.platform.signInReturn,
      pageOrigin: location.origin,
    });
    if (route.opensIn === 'page') {
      location.href = route.address;
      return;
    }
    try {
      await this.platform.openUrl(route.address);
    } catch (error) {
      console.error('Error opening the sign-out page:', loggableError(error));
      this.entries.removeItem(signOutEntry);
      this.injector.get(NoticeService).lasting(signOutPageNotOpenedNotice, 'Verstanden');
    }
  }

  /**
   * Revokes the refresh token at the identity provider (RFC 7009), which ends its grant there.
   * Never fails: the sign-in here has ended already, whatever the answer.
   */
  private async revoke(refreshToken: string): Promise<void> {
    const endpoint = this.oauth.revocationEndpoint;
    const issuer = this.oauth.issuer ?? '';
    // Like every address of the discovery document, it must lie under the (checked) issuer.
    if (!endpoint || !this.signInStateKnown() || issuer === '' || !endpoint.startsWith(issuer)) {
      console.warn('The refresh token was not revoked: the identity provider names no usable revocation endpoint.');
      return;
    }
    const body = new URLSearchParams({ token: refreshToken, token_type_hint: 'refresh_token', client_id: this.oauth.clientId ?? '' });
    try {
      const answer = await this.platform.fetch(endpoint, {
        method: 'POST',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: body.toString(),
        // A browser leaves the page for the sign-out page; the revocation must still go out.
        keepalive: true,
      });
      if (!answer.ok) console.warn(`The identity provider did not revoke the refresh token: status ${answer.status}.`);
    } catch (error) {
      console.warn('Failed to revoke the refresh token:', loggableError(error));
    }
  }

  /**
   * One retry of what failed for want of the network: the discovery document (and with it a
   * sign-in answer still in the address), then a refresh of an expired access token. Yields
   * whether something is still left to do.
   */
  private async recover(): Promise<boolean> {
    if (this.discoveryPending && this.serviceUrl !== null) {
      try {
        await this.loadDiscovery();
      } catch {
        return true;
      }
    }
    if (!this.oauth.getRefreshToken() || this.oauth.hasValidAccessToken()) return false;
    const refreshed = await this.refreshToken();
    // A refused grant has signed the user out and removed the refresh token: nothing left.
    return !refreshed && !!this.oauth.getRefreshToken();
  }

  private handle(event: OAuthEvent): void {
    if (event.type === 'discovery_document_loaded') {
      const info = (event as OAuthSuccessEvent).info as { discoveryDocument?: Record<string, unknown> } | null;
      this.issuerAlwaysNamed = info?.discoveryDocument?.['authorization_response_iss_parameter_supported'] === true;
      this.discoveryPending = false;
      this.markKnown();
    } else if (event.type === 'token_received') {
      this.sharedRefresh.forget();
      this.automaticRefresh = true;
      this.retries.reset();
      this.receivedTokens.update((count) => count + 1);
      this.unopenedSignInAddress.set(null);
      this.userService()
        .loadUser()
        .catch((error: unknown) => console.error('Failed to load the user:', error));
    } else if (event.type === 'logout') {
      this.automaticRefresh = false;
    } else if (event instanceof OAuthErrorEvent) {
      this.failed(event);
    } else if (isDevelopmentBuild) {
      // eslint-disable-next-line no-console -- the sign-in trace of development builds
      console.debug('OAuth Event:', event.type);
    }
  }

  /**
   * Only a refused grant (or tokens that failed their checks) ends the sign-in. When the
   * identity provider could not be reached, the tokens stay and the step is tried again: a
   * computer that starts before its network, or a refresh during a short outage, must not
   * cost the user the sign-in.
   */
  private failed(event: OAuthErrorEvent): void {
    console.error('OAuth Error:', describeSignInError(event));
    const failure = classifySignInError(event);
    if (failure === 'retry') {
      console.warn(`The sign-in is kept; trying again in ${this.retries.nextDelayMs} ms or when the network returns.`);
      this.retries.failed();
      return;
    }
    void this.snackBar.open('Fehler beim Authentifizieren. Bitte melden Sie sich erneut an.', 'OK', { duration: 5000 });
    if (failure === 'sign-out') {
      // The identity provider has ended the grant itself; a browser that opens by itself with
      // its sign-out page would only puzzle the user.
      this.logout({ atIdentityProvider: false });
    } else {
      // A failed sign-in in progress leaves any earlier sign-in alone; the sign-in page sends
      // a user who is still signed in on.
      void this.injector.get(Router).navigateByUrl('/login');
    }
  }

  /** A waiting retry runs at once when the network comes back or the user returns to the window. */
  private followConnectivity(): () => void {
    const retryNow = () => this.retries.now();
    window.addEventListener('online', retryNow);
    window.addEventListener('focus', retryNow);
    // The program's window reports its focus through the platform; a browser's through the window.
    this.platform.onWindowFocus(retryNow).then(
      (stop) => {
        if (this.destroyed) void stop();
        else this.stopWindowFocus = stop;
      },
      (error: unknown) => console.error('Failed to follow the window focus:', error),
    );
    return () => {
      window.removeEventListener('online', retryNow);
      window.removeEventListener('focus', retryNow);
      this.stopWindowFocus?.().catch((error: unknown) => console.error('Failed to end the window focus subscription:', error));
    };
  }

  /**
   * Only the sign-in address is offered by hand: a sign-out whose page cannot be opened has
   * ended the sign-in here all the same.
   */
  private browserNotOpened(uri: string): void {
    const signInAddress = this.oauth.loginUrl;
    if (signInAddress && uri.startsWith(signInAddress)) this.unopenedSignInAddress.set(uri);
  }

  private markKnown(): void {
    clearTimeout(this.unreachableTimer);
    this.signInStateKnown.set(true);
    this.signInServiceUnreachable.set(false);
    for (const waiter of this.waiters) waiter.resolve();
    this.waiters.clear();
  }

  private startUnreachableBound(): void {
    clearTimeout(this.unreachableTimer);
    this.signInServiceUnreachable.set(false);
    this.unreachableTimer = setTimeout(() => this.markUnreachable(), signInStateBoundMs);
  }

  private markUnreachable(): void {
    if (this.signInStateKnown()) return;
    clearTimeout(this.unreachableTimer);
    this.signInServiceUnreachable.set(true);
    for (const waiter of this.waiters) waiter.reject(new SignInServiceUnreachableError());
    this.waiters.clear();
  }

  /** Looked up on use: the user service reaches the API, whose transport asks this service for tokens. */
  private userService(): UserService {
    return this.injector.get(UserService);
  }
}

/** The sign-in answer's parameters leave the page's address without a reload. */
function removeSignInAnswerFromAddress(): void {
  const url = new URL(location.href);
  for (const name of signInAnswerParameters) url.searchParams.delete(name);
  history.replaceState(history.state, '', `${url.pathname}${url.search}${url.hash}`);
}
