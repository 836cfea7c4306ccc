import { inject, Injectable, Injector } from '@angular/core';

import { buildSettings } from '../build-settings';
import { judgeStoredServiceAddress } from '../service-address';
import { PLATFORM, SettingValue } from '../shell/platform';
import { NoticeService } from '../sign-in/notice.service';

const baseUrlKey = 'baseURL';

/** Marks, for the rest of the program's run, that the user has been told of a refused address. */
const refusedAddressNoticeKey = 'orvane.refusedServiceAddressNoticeShown';

export const refusedServiceAddressNotice =
  'Die gespeicherte Server-URL ist nicht zulässig und wird nicht verwendet. Das Programm verbindet sich mit dem Standardserver.';

/**
 * The settings of the user interface: the service address and the sign-in entries. Inside
 * the desktop shell they live in the shell's settings file; in a browser in local storage.
 * Calls made before the shell's store is open wait until it is, and then run in the order
 * they were made.
 */
@Injectable({ providedIn: 'root' })
export class StorageService {
  /** The service's default address, also the shell's default for "baseURL". */
  readonly BASE_URL = buildSettings.serviceUrl;

  private readonly backend = inject(PLATFORM).store;
  private readonly injector = inject(Injector);
  /** Whether this document has reported a refused stored address already. */
  private refusalReported = false;
  /** Fulfilled once the store is open; a store that fails to open never fulfils it. */
  private readonly opened: Promise<void> = this.backend.isOpen() ? Promise.resolve() : this.openBackend();
  /** Calls waiting for `opened`; a later call queues behind them even when the store is open by then. */
  private waiting = 0;
  /**
   * The stored "baseURL" as the last read of every setting found it and the writes through
   * this service since have left it; null until such a read. The store's file is written by
   * this page alone, so the address is read without asking the store again.
   */
  private knownBaseUrl: { value: SettingValue | undefined } | null = null;
  /** Counts the writes of "baseURL": a read of every setting sent before one is out of date. */
  private baseUrlWrites = 0;

  /**
   * The service address: the stored "baseURL", or `BASE_URL` when none (or null) is stored.
   * Known without a call to the store once every setting has been read (the sign-in entries
   * are at start).
   *
   * The file is not trusted with where the tokens go: a stored address that the custom-server
   * form would refuse is not used, on every read, and the user is told once.
   */
  getBaseUrl(): Promise<string> {
    return this.whenReady(async () => {
      const known = this.knownBaseUrl?.value;
      // An empty text is read from the store: a browser's local storage takes it for none.
      const stored = known === '' || this.knownBaseUrl === null ? await this.backend.get(baseUrlKey) : known;
      const judged = judgeStoredServiceAddress(stored, this.BASE_URL);
      if (judged.kind === 'custom') return judged.address;
      if (judged.kind === 'refused') this.reportRefusedAddress();
      return this.BASE_URL;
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
    return this.whenReady(() => {
      this.written(key, value);
      this.backend.set(key, value);
    });
  }

  /** Deletes a setting, like `set` without waiting for it and without reporting a failure. */
  remove(key: string): Promise<void> {
    return this.whenReady(() => {
      this.written(key, undefined);
      this.backend.remove(key);
    });
  }

  /** Every setting (in a browser every local-storage item, "" for an empty one). */
  getAll(): Promise<Record<string, SettingValue>> {
    return this.whenReady(async () => {
      const writesBefore = this.baseUrlWrites;
      const all = await this.backend.getAll();
      if (this.baseUrlWrites === writesBefore) this.knownBaseUrl = { value: all[baseUrlKey] };
      return all;
    });
  }

  /**
   * Runs `action` at once when the store is open and no earlier call waits, otherwise the
   * moment the store has opened, after the calls made before it; passes on its result or
   * failure.
   */
  async whenReady<T>(action: () => T | PromiseLike<T>): Promise<T> {
    if (this.waiting === 0 && this.backend.isOpen()) return action();
    this.waiting += 1;
    await this.opened;
    this.waiting -= 1;
    return action();
  }

  /** Once per document on the console, once per run of the program to the user. */
  private reportRefusedAddress(): void {
    if (this.refusalReported) return;
    this.refusalReported = true;
    console.warn('Ignored the stored service address: it is not a permitted service address; using the default.');
    if (sessionStorage.getItem(refusedAddressNoticeKey) !== null) return;
    sessionStorage.setItem(refusedAddressNoticeKey, 'true');
    this.injector.get(NoticeService).lasting(refusedServiceAddressNotice, 'Verstanden');
  }

  private written(key: string, value: string | undefined): void {
    if (key !== baseUrlKey) return;
    this.baseUrlWrites += 1;
    this.knownBaseUrl = { value };
  }

  private openBackend(): Promise<void> {
    return this.backend.open().catch((error: unknown) => {
      // A store that fails to open never becomes ready: every call waits, as for a slow open.
      console.error('Failed to open the settings store:', error);
      return new Promise<void>(() => undefined);
    });
  }
}
