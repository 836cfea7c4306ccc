import { DestroyRef, inject, Injectable, Injector, signal } from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { MatSnackBar } from '@angular/material/snack-bar';
import { OAuthErrorEvent, OAuthEvent, OAuthService } from 'angular-oauth2-oidc';

import { isDevelopmentBuild } from '../build-settings';
import { UserService } from '../user/user.service';
import { buildAuthConfig } from './auth-config';

/**
 * How long anything waits for the identity provider's discovery document before the
 * sign-in service counts as unreachable: the guards then let the user reach the sign-in
 * page (with its custom-server form) instead of leaving the window blank.
 */
export const signInStateBoundMs = 15_000;

/** The delay between the local sign-out and emptying the user records. */
const userLogoutDelayMs = 100;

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
  private readonly oauth = inject(OAuthService);
  private readonly injector = inject(Injector);
  private readonly snackBar = inject(MatSnackBar);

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

  /** The refresh started by `getAccessToken` and shared by everyone who asks meanwhile. */
  private sharedRefresh: Promise<boolean> | null = null;
  private readonly waiters = new Set<Waiter>();
  private unreachableTimer: ReturnType<typeof setTimeout> | undefined;
  private userLogoutTimer: ReturnType<typeof setTimeout> | undefined;
  private serviceUrl: string | null = null;

  constructor() {
    this.oauth.events.pipe(takeUntilDestroyed()).subscribe((event) => this.handle(event));
    inject(DestroyRef).onDestroy(() => {
      clearTimeout(this.unreachableTimer);
      clearTimeout(this.userLogoutTimer);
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
    this.oauth.configure(buildAuthConfig(serviceUrl, (uri) => this.browserNotOpened(uri)));
    this.oauth.setupAutomaticSilentRefresh();
    if (!this.signInStateKnown()) this.startUnreachableBound();
    try {
      await this.oauth.loadDiscoveryDocumentAndTryLogin();
    } catch (error) {
      if (!this.signInStateKnown()) this.markUnreachable();
      throw error;
    }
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
    this.oauth.initCodeFlow();
  }

  /**
   * Signs out here, then empties the user records. The identity provider's session is ended
   * too when its sign-out page is known and there was a sign-in to end: the logout page that
   * the identity provider returns to calls this again, with nothing left to end.
   */
  logout(): void {
    try {
      this.oauth.logOut(!this.oauth.getIdToken());
    } catch (error) {
      console.error('Error signing out at the identity provider:', error);
    }
    clearTimeout(this.userLogoutTimer);
    this.userLogoutTimer = setTimeout(() => this.userService().logout(), userLogoutDelayMs);
  }

  /**
   * Refreshes the tokens with the stored refresh token: true when that worked, false when
   * there is none or the refresh failed. Fails when the sign-in service cannot be reached.
   */
  async refreshToken(): Promise<boolean> {
    await this.loaded();
    if (!this.oauth.getRefreshToken()) return false;
    try {
      await this.oauth.refreshToken();
      return true;
    } catch (error) {
      console.error('Error refreshing token:', error);
      return false;
    }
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
    this.sharedRefresh ??= this.refreshToken().catch((error: unknown) => {
      console.error('Error refreshing token:', error);
      return false;
    });
    const refreshed = this.sharedRefresh;
    if (!(await refreshed)) return null;
    if (this.sharedRefresh === refreshed) this.sharedRefresh = null;
    return this.validAccessToken();
  }

  private validAccessToken(): string | null {
    if (!this.oauth.hasValidAccessToken()) return null;
    // A stored valid token ends the wait that a failed refresh imposed.
    this.sharedRefresh = null;
    return this.oauth.getAccessToken() || null;
  }

  private handle(event: OAuthEvent): void {
    if (event.type === 'discovery_document_loaded') {
      this.markKnown();
    } else if (event.type === 'token_received') {
      this.sharedRefresh = null;
      this.unopenedSignInAddress.set(null);
      this.userService()
        .loadUser()
        .catch((error: unknown) => console.error('Failed to load the user:', error));
    } else if (event instanceof OAuthErrorEvent) {
      console.error('OAuth Error:', event);
      this.snackBar.open('Fehler beim Authentifizieren. Bitte melden Sie sich erneut an.', 'OK', { duration: 5000 });
      this.logout();
    } else if (isDevelopmentBuild) {
      // eslint-disable-next-line no-console -- the sign-in trace of development builds
      console.debug('OAuth Event:', event);
    }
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
