import { Injectable, signal } from '@angular/core';

import { buildSettings } from '../build-settings';
import { invoke } from '../shell/bridge';
import { isDesktopShell } from '../shell/desktop-shell';

/** A setting as the shell's store holds it: any JSON value. The user interface writes strings. */
export type SettingValue = string | number | boolean | null | SettingValue[] | { [key: string]: SettingValue };

/** How often calls made before the store is open look again whether it is. */
const readyPollMs = 100;

const baseUrlKey = 'baseURL';

/** Where the settings live: the shell's store "store.json", or the page's local storage. */
interface SettingsBackend {
  get(key: string): Promise<SettingValue | undefined>;
  set(key: string, value: string): void;
  remove(key: string): void;
  getAll(): Promise<Record<string, SettingValue>>;
}

/**
 * The settings of the user interface: the service address and the sign-in entries. Inside
 * the desktop shell they live in the shell's settings file; in a browser in local storage.
 * Calls made before the shell's store is open wait until it is.
 */
@Injectable({ providedIn: 'root' })
export class StorageService {
  /** The service's default address, also the shell's default for "baseURL". */
  readonly BASE_URL = buildSettings.serviceUrl;

  private readonly ready = signal(false);
  private readonly backend: SettingsBackend;

  constructor() {
    if (isDesktopShell()) {
      const store = new ShellStore();
      this.backend = store;
      void store.open().then(
        () => this.ready.set(true),
        // The store never becomes ready: every call waits, as it would for a slow open.
        (error: unknown) => console.error('Failed to open the settings store:', error),
      );
    } else {
      this.backend = new LocalStorageSettings();
      this.ready.set(true);
    }
  }

  /** The service address: the stored "baseURL", or `BASE_URL` when none (or null) is stored. */
  getBaseUrl(): Promise<string> {
    return this.whenReady(async () => {
      const stored = await this.backend.get(baseUrlKey);
      return typeof stored === 'string' ? stored : this.BASE_URL;
    });
  }

  async isDefaultBaseUrl(): Promise<boolean> {
    return (await this.getBaseUrl()) === this.BASE_URL;
  }

  /** Stores the service address; null or undefined stores `BASE_URL`. */
  setBaseURL(address: string | null | undefined): Promise<void> {
    return this.set(baseUrlKey, address ?? this.BASE_URL);
  }

  /** The stored value, or undefined when there is none (in a browser also for an empty one). */
  get(key: string): Promise<SettingValue | undefined> {
    return this.whenReady(() => this.backend.get(key));
  }

  /**
   * Writes a setting. Resolves once the write is on its way, not when it has landed; a failed
   * write is not reported. Later reads through this service see it.
   */
  set(key: string, value: string): Promise<void> {
    return this.whenReady(() => this.backend.set(key, value));
  }

  /** Deletes a setting, like `set` without waiting for it and without reporting a failure. */
  remove(key: string): Promise<void> {
    return this.whenReady(() => this.backend.remove(key));
  }

  /** Every setting (in a browser every local-storage item, "" for an empty one). */
  getAll(): Promise<Record<string, SettingValue>> {
    return this.whenReady(() => this.backend.getAll());
  }

  /**
   * Runs `action` at once when the store is open, otherwise as soon as a check (every
   * 100 ms) finds it open, and passes on its result or failure.
   */
  async whenReady<T>(action: () => T | PromiseLike<T>): Promise<T> {
    while (!this.ready()) {
      await new Promise((resolve) => setTimeout(resolve, readyPollMs));
    }
    return action();
  }
}

/**
 * The shell's store. Bridge calls run on the shell's workers in any order, so the calls of
 * this page are sent one after the other: a read always sees the writes issued before it.
 */
class ShellStore implements SettingsBackend {
  private handle = 0;
  private lastCall: Promise<unknown> = Promise.resolve();

  async open(): Promise<void> {
    this.handle = await invoke<number>('store:open', { path: 'store.json', options: { autoSave: true } });
  }

  async get(key: string): Promise<SettingValue | undefined> {
    const [value, exists] = await this.inTurn(() =>
      invoke<[SettingValue, boolean]>('store:get', { rid: this.handle, key }),
    );
    return exists ? value : undefined;
  }

  set(key: string, value: string): void {
    this.inTurn(() => invoke('store:set', { rid: this.handle, key, value })).catch(() => undefined);
  }

  remove(key: string): void {
    this.inTurn(() => invoke('store:delete', { rid: this.handle, key })).catch(() => undefined);
  }

  async getAll(): Promise<Record<string, SettingValue>> {
    const entries = await this.inTurn(() => invoke<[string, SettingValue][]>('store:entries', { rid: this.handle }));
    return Object.fromEntries(entries);
  }

  private inTurn<T>(call: () => Promise<T>): Promise<T> {
    const result = this.lastCall.then(call);
    this.lastCall = result.catch(() => undefined);
    return result;
  }
}

class LocalStorageSettings implements SettingsBackend {
  async get(key: string): Promise<string | undefined> {
    return localStorage.getItem(key) || undefined;
  }

  set(key: string, value: string): void {
    try {
      localStorage.setItem(key, value);
    } catch {
      // A full or disabled local storage loses the setting, as a failed write in the shell does.
    }
  }

  remove(key: string): void {
    localStorage.removeItem(key);
  }

  async getAll(): Promise<Record<string, string>> {
    const all: Record<string, string> = {};
    for (let index = 0; index < localStorage.length; index += 1) {
      const key = localStorage.key(index);
      if (key !== null) all[key] = localStorage.getItem(key) ?? '';
    }
    return all;
  }
}
