// What the platform object offers, as types. The implementations in this folder take them
// from here rather than from platform.ts, which imports the browser's implementation as
// the default: that way no implementation sits in an import circle with the token.

/** A setting as the settings store holds it: any JSON value. The user interface writes strings. */
export type SettingValue = string | number | boolean | null | SettingValue[] | { [key: string]: SettingValue };

/** The operating-system class that the program reports. */
export type PlatformKind = 'mobile' | 'desktop' | 'unknown';

/** Ends a subscription. */
export type Unsubscribe = () => Promise<void>;

/**
 * How the identity provider's pages are shown and where they send the user back:
 * - "program-link": in the system browser, answering through the program's own link scheme;
 * - "development-server": in this page, answering to the local development server (a
 *   development build of the program loads its page from there);
 * - "page": in this page, answering to the web host that serves the user interface.
 */
export type SignInReturn = 'program-link' | 'development-server' | 'page';

/** Where the user interface keeps its settings: the program's settings file, or local storage. */
export interface SettingsStore {
  /** Whether reads and writes can go ahead now. */
  isOpen(): boolean;
  /** Opens the store; rejects when it cannot be opened, and it then stays closed. */
  open(): Promise<void>;
  /** The stored value, or undefined when there is none. */
  get(key: string): Promise<SettingValue | undefined>;
  /** Writes without waiting for the write to land; a failed write is not reported. */
  set(key: string, value: string): void;
  /** Deletes like `set` writes. */
  remove(key: string): void;
  getAll(): Promise<Record<string, SettingValue>>;
}

/** The operating system's per-user data protection. */
export interface ValueProtection {
  /** The protected form of `value`; fails when the system offers no protection right now. */
  protect(value: string): Promise<string>;
  /** The plain text of a protected value; any other text comes back unchanged. */
  unprotect(value: string): Promise<string>;
}

/** A newer release that the program's update endpoint offers, as the program's updater describes it. */
export interface UpdateOffer {
  /** The program's handle of this offer. */
  rid: number;
  currentVersion: string;
  version: string;
  /** The publication time, when the manifest names one. */
  date?: string;
  /** The release notes. */
  body?: string;
  /** The whole manifest as received. */
  rawJson: unknown;
  /**
   * This release was handed to the system's package installer before, and the program still runs
   * an older version: the installation was cancelled or failed. The user decides whether to try
   * again, or every start would hand it over and end the program.
   */
  handedOver: boolean;
}

/** The program's self-update: the signed release from its update endpoint. */
export interface ProgramUpdater {
  /** The newer release on offer, or null when there is none; fails when no valid manifest can be read. */
  check(): Promise<UpdateOffer | null>;
  /**
   * Downloads the offered release, checks its signature and installs it. Resolves only where the
   * program keeps running after installing; where an installer takes over, the program ends.
   */
  downloadAndInstall(offer: UpdateOffer): Promise<void>;
  /** Ends the program and starts it again, so that an installed release runs. */
  restart(): Promise<void>;
}

export interface Platform {
  /** Where the page runs. Behaviour asks the members below, not this. */
  readonly kind: 'desktop' | 'browser';
  /** The operating system's class; "unknown" where nothing reports it (a browser). */
  readonly osKind: PlatformKind;
  readonly store: SettingsStore;
  /** The system's data protection, or null where there is none (a browser). */
  readonly protection: ValueProtection | null;
  /** The program's self-update, or null where nothing can be updated (a browser). */
  readonly updater: ProgramUpdater | null;
  /** Whether the user chooses the service address (kept in the store) instead of the page's host naming it. */
  readonly userChoosesService: boolean;
  readonly signInReturn: SignInReturn;
  /** Sends an HTTP request and answers with a standard response. */
  fetch(url: string, init: RequestInit): Promise<Response>;
  /** Opens an address outside the user interface (the system browser for web addresses). */
  openUrl(url: string): Promise<void>;
  /**
   * Calls `handler` whenever the program's window gains the keyboard focus. A browser tells
   * the page itself (the window's focus event), so there this reports nothing. The query cache
   * hears of it once for all queries (`provideQueryWindowFocus`).
   */
  onWindowFocus(handler: () => void): Promise<Unsubscribe>;
  /**
   * Calls `handler` whenever the program's window loses the keyboard focus: the user works in
   * another window, and the query cache counts the page as in the background. A browser
   * reports nothing here, as the cache by itself only follows the page's visibility there.
   */
  onWindowBlur(handler: () => void): Promise<Unsubscribe>;
  /** Calls `handler` with every link of the program's scheme handed to the program; never in a browser. */
  onDeepLink(handler: (link: string) => void): Promise<Unsubscribe>;
}
