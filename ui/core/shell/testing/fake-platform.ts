import { Provider } from '@angular/core';

import { Platform, PlatformKind, SignInReturn, Unsubscribe, ValueProtection } from '../platform-types';
import { PLATFORM } from '../platform';
import { FakeSettingsStore } from './fake-settings-store';
import { FakeUpdater } from './fake-updater';

/** A request as the fake platform's fetch received it. */
export interface FakeRequest {
  url: string;
  init: RequestInit;
}

export interface FakePlatformOptions {
  kind?: Platform['kind'];
  osKind?: PlatformKind;
  userChoosesService?: boolean;
  signInReturn?: SignInReturn;
  store?: FakeSettingsStore;
  /** Whether the platform has data protection at all (the program's has, a browser's not). */
  protection?: boolean;
  /** The program's updater; null for none (a browser). */
  updater?: FakeUpdater | null;
  /** Answers every request; by default an empty 200 answer. */
  answer?: (request: FakeRequest) => Response | Promise<Response>;
}

/**
 * The one stand-in for the platform in tests. By default it is the desktop program: the
 * user chooses the service, sign-in pages open in the system browser, values are protected.
 * It records what the user interface asks of it, and the test plays the program's part:
 * focusing the window, handing over a link, failing an opener or the data protection.
 */
export class FakePlatform implements Platform {
  readonly kind: Platform['kind'];
  readonly osKind: PlatformKind;
  readonly userChoosesService: boolean;
  readonly signInReturn: SignInReturn;
  readonly store: FakeSettingsStore;
  readonly protection: (ValueProtection & { works: boolean }) | null;
  readonly updater: FakeUpdater | null;

  readonly requests: FakeRequest[] = [];
  readonly openedUrls: string[] = [];
  /** When set, `openUrl` fails with it. */
  openUrlFailure: unknown = undefined;
  /** When set, every subscription fails with it. */
  subscriptionFailure: unknown = undefined;

  private readonly answer: (request: FakeRequest) => Response | Promise<Response>;
  private readonly focusHandlers = new Set<() => void>();
  private readonly blurHandlers = new Set<() => void>();
  private readonly linkHandlers = new Set<(link: string) => void>();

  constructor(options: FakePlatformOptions = {}) {
    this.kind = options.kind ?? 'desktop';
    this.osKind = options.osKind ?? 'desktop';
    this.userChoosesService = options.userChoosesService ?? true;
    this.signInReturn = options.signInReturn ?? 'program-link';
    this.store = options.store ?? new FakeSettingsStore();
    this.protection = options.protection === false ? null : sealingProtection();
    this.updater = options.updater === undefined ? new FakeUpdater() : options.updater;
    this.answer = options.answer ?? (() => new Response(null, { status: 200 }));
  }

  async fetch(url: string, init: RequestInit): Promise<Response> {
    const request = { url, init };
    this.requests.push(request);
    return this.answer(request);
  }

  async openUrl(url: string): Promise<void> {
    if (this.openUrlFailure !== undefined) throw this.openUrlFailure;
    this.openedUrls.push(url);
  }

  onWindowFocus(handler: () => void): Promise<Unsubscribe> {
    return this.subscribe(this.focusHandlers, handler);
  }

  onWindowBlur(handler: () => void): Promise<Unsubscribe> {
    return this.subscribe(this.blurHandlers, handler);
  }

  onDeepLink(handler: (link: string) => void): Promise<Unsubscribe> {
    return this.subscribe(this.linkHandlers, handler);
  }

  /** The program's window gains the focus. */
  focusWindow(): void {
    for (const handler of this.focusHandlers) handler();
  }

  /** The program's window loses the focus to another window. */
  blurWindow(): void {
    for (const handler of this.blurHandlers) handler();
  }

  /** The program receives a link of its scheme. */
  handOverLink(link: string): void {
    for (const handler of this.linkHandlers) handler(link);
  }

  /** How many window-focus, window-blur and deep-link subscriptions are active. */
  get subscriptions(): { focus: number; blur: number; deepLinks: number } {
    return { focus: this.focusHandlers.size, blur: this.blurHandlers.size, deepLinks: this.linkHandlers.size };
  }

  private async subscribe<T>(handlers: Set<T>, handler: T): Promise<Unsubscribe> {
    if (this.subscriptionFailure !== undefined) throw this.subscriptionFailure;
    handlers.add(handler);
    return async () => void handlers.delete(handler);
  }
}

/** A platform of the program, for the tests that need one. */
export function provideFakePlatform(platform: FakePlatform = new FakePlatform()): Provider {
  return { provide: PLATFORM, useValue: platform };
}

/**
 * Protection like the program's: its own protected form ("sealed(…)") is opened, any other
 * text comes back as it is. `works` false makes protecting fail, as without a keyring.
 */
function sealingProtection(): ValueProtection & { works: boolean } {
  const protection = {
    works: true,
    async protect(value: string): Promise<string> {
      if (!protection.works) throw 'no Secret Service on the session bus';
      return `sealed(${value})`;
    },
    async unprotect(value: string): Promise<string> {
      return /^sealed\((.*)\)$/s.exec(value)?.[1] ?? value;
    },
  };
  return protection;
}
