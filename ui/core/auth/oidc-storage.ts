import { inject, Injectable, Injector } from '@angular/core';
import { OAuthStorage } from 'angular-oauth2-oidc';

import { InTurn } from '../in-flight/in-turn';
import { PLATFORM, ValueProtection } from '../shell/platform';
import { NoticeService } from '../sign-in/notice.service';
import { StorageService } from '../storage/storage.service';

/** Prefix of every sign-in entry in the settings store. */
const keyPrefix = 'oidc.';

/**
 * The store's record that its sign-in entries are kept protected. Not a sign-in entry itself
 * (it does not begin with "oidc"), so the sign-in client never sees it.
 */
export const protectedEntriesKey = 'signInEntriesProtected';

/**
 * How long startup waits for the settings store before it goes on without stored tokens,
 * so that a store that never opens leaves the user on the sign-in page rather than in a
 * blank window.
 */
export const storeLoadBoundMs = 10_000;

/**
 * After the system's data protection failed (a Secret Service not ready yet when the program
 * starts before the desktop's keyring), a later write asks again once this wait has passed;
 * each further failure doubles it, up to the bound.
 */
export const protectionRetryFirstMs = 30_000;
export const protectionRetryMaxMs = 10 * 60_000;

/** The entries that make up the sign-in itself, as opposed to one in progress. */
const tokenNames = new Set(['access_token', 'refresh_token', 'id_token']);

/** Marks, for the rest of the program's run, that the user has been told the sign-in is not kept. */
const unprotectedNoticeKey = 'orvane.unprotectedSignInNoticeShown';

export const unprotectedSignInNotice =
  'Ihre Anmeldung kann auf diesem Computer nicht geschützt gespeichert werden und gilt nur, bis das Programm beendet wird.';

/**
 * The sign-in client's storage: an in-memory copy of the entries, which is the truth for
 * the client, written through to the settings store without waiting. Inside the shell every
 * value is passed through the shell's data protection first; when the system offers none,
 * the entries live in memory for this run only and nothing is written in the clear.
 *
 * "In memory for this run" is the web view's session storage: it never reaches the disk and
 * outlives the document, which every link of the program's scheme loads anew — the sign-in's
 * own answer among them, which needs the nonce and verifier written before the browser opened.
 */
@Injectable({ providedIn: 'root' })
export class OidcStorage implements OAuthStorage {
  private readonly store = inject(StorageService);
  private readonly injector = inject(Injector);
  private readonly memory = new Map<string, string>();
  /** The system's data protection; a browser has none and keeps its entries as they are. */
  private readonly protection = inject(PLATFORM).protection;
  /** Where unprotected entries outlive the document; only where values are protected. */
  private readonly thisRun: Storage | null = this.protection ? sessionStorage : null;
  /** Whether the last attempt to protect a value failed. */
  private protectionFailed = false;
  /** No new attempt to protect before this time (milliseconds since 1970). */
  private protectionRetryAt = 0;
  private protectionRetryDelayMs = protectionRetryFirstMs;
  /** Store writes go out in the order they were made, even though protecting takes a while. */
  private readonly writes = new InTurn();
  /**
   * The sign-in entries the settings store holds, as far as this page knows: the plain value
   * of an entry stored in its protected form (in a browser: as it is), or null for one whose
   * stored form is not known to be current (kept in the clear by an earlier version, or
   * unreadable). Known once `init` has loaded the entries; unknown (null) before, and for good
   * when they could not be loaded, so that every removal is then sent.
   */
  private held: Map<string, string | null> | null = null;
  /** Whether an entry was written or removed before `init` finished: what it loaded is then stale. */
  private changedBeforeLoad = false;
  /** Entries that the store holds in the clear, as an earlier version kept them. */
  private readonly clearInStore = new Set<string>();
  /** Whether the store says that its entries have been protected: values in the clear no longer count. */
  private entriesProtected = false;
  /** Whether the protection of the clear entries is queued or under way. */
  private protectingClearEntries = false;

  /**
   * Loads every stored entry whose key begins with "oidc". Never fails; runs once at startup.
   *
   * Inside the program, a value in the clear counts only until the entries have been protected
   * once: an earlier version kept them so, and they are protected at once. After that (the store
   * says so with `protectedEntriesKey`) the program itself never writes one, so a value in the
   * clear was put into the file by something else: it is ignored and removed.
   */
  async init(): Promise<void> {
    let entries: Record<string, unknown>;
    try {
      entries = await withBound(this.store.getAll(), storeLoadBoundMs);
    } catch (error) {
      console.error('Failed to load the sign-in entries:', error);
      return;
    }
    const protectedBefore = entries[protectedEntriesKey] === 'true';
    const held = new Map<string, string | null>();
    const refused: string[] = [];
    let protectionWorks = false;
    await Promise.all(
      Object.entries(entries)
        .filter(([key]) => key.startsWith('oidc'))
        .map(async ([key, value]) => {
          held.set(key, null);
          if (typeof value !== 'string') return;
          const plain = await this.readable(key, value);
          if (plain === undefined) return;
          // A protected value reads as something else; one that reads as itself is in the clear.
          const inTheClear = this.protection !== null && plain === value;
          if (inTheClear && protectedBefore) {
            refused.push(key);
            return;
          }
          this.memory.set(key, plain);
          if (inTheClear) this.clearInStore.add(key);
          else {
            held.set(key, plain);
            protectionWorks ||= this.protection !== null;
          }
        }),
    );
    if (!this.changedBeforeLoad) this.held = held;
    this.entriesProtected = protectedBefore;
    this.loadThisRun();
    if (!this.protection || this.held === null) return;
    if (refused.length > 0) {
      console.warn(`Ignored ${refused.length} sign-in entries stored in the clear: the program keeps them protected.`);
      for (const key of refused) this.inOrder(() => this.removeStored(key));
    }
    // The system's protection is asked here only where reading the entries asked it already: a
    // start must not wake a keyring (or its unlock prompt) for this alone, nor make the writes
    // wait for it. Otherwise the first value protected for a write starts it.
    if (protectionWorks) this.inOrder(() => this.protectionWorked());
  }

  getItem(name: string): string | null {
    return this.memory.get(keyPrefix + name) || null;
  }

  setItem(name: string, value: string | null | undefined): void {
    if (value === null || value === undefined) {
      this.removeItem(name);
      return;
    }
    const key = keyPrefix + name;
    this.memory.set(key, value);
    this.changedBeforeLoad ||= this.held === null;
    this.inOrder(async () => {
      // The store holds this very value, protected: sealing it anew would only change the nonce.
      if (this.held?.get(key) === value) {
        this.thisRun?.removeItem(key);
        return;
      }
      if (!this.protection) return this.storeValue(key, value, value);
      const stored = await this.protectedForm(this.protection, value);
      if (stored === undefined) {
        // Unless a later write or removal has already replaced the value.
        if (this.memory.get(key) === value) this.thisRun?.setItem(key, value);
        if (tokenNames.has(name)) this.tellNotKept();
        // Without protection the store must not keep an older value that no longer holds.
        return this.removeStored(key);
      }
      this.thisRun?.removeItem(key);
      return this.storeValue(key, stored, value);
    });
  }

  removeItem(name: string): void {
    const key = keyPrefix + name;
    this.memory.delete(key);
    this.thisRun?.removeItem(key);
    this.changedBeforeLoad ||= this.held === null;
    this.inOrder(() => this.removeStored(key));
  }

  private async storeValue(key: string, stored: string, plain: string): Promise<void> {
    this.held?.set(key, plain);
    this.clearInStore.delete(key);
    await this.store.set(key, stored);
    if (this.protection && stored !== plain) await this.protectionWorked();
  }

  /** Sends nothing for an entry the store is known not to hold. */
  private async removeStored(key: string): Promise<void> {
    this.clearInStore.delete(key);
    if (this.held?.has(key) === false) return;
    this.held?.delete(key);
    return this.store.remove(key);
  }

  /**
   * The system's protection works: the entries an earlier version kept in the clear are
   * protected now, in one go, so that the store soon says that it holds no such value any more.
   */
  private async protectionWorked(): Promise<void> {
    if (this.clearInStore.size === 0) return this.markEntriesProtected();
    if (this.protectingClearEntries || !this.protection) return;
    this.protectingClearEntries = true;
    const protection = this.protection;
    this.inOrder(async () => {
      try {
        for (const key of [...this.clearInStore]) {
          const value = this.memory.get(key);
          if (value === undefined) continue;
          const sealed = await this.protectedForm(protection, value);
          if (sealed === undefined) return;
          await this.storeValue(key, sealed, value);
        }
      } finally {
        this.protectingClearEntries = false;
      }
      await this.markEntriesProtected();
    });
  }

  /**
   * Records in the store, once the system's protection has worked and no entry is left in the
   * clear, that from now on a value in the clear is not one of the program's.
   */
  private async markEntriesProtected(): Promise<void> {
    if (this.entriesProtected || this.held === null || this.clearInStore.size > 0) return;
    this.entriesProtected = true;
    await this.store.set(protectedEntriesKey, 'true');
  }

  /** Entries kept unprotected by an earlier document of this run; they are newer than the store's. */
  private loadThisRun(): void {
    if (!this.thisRun) return;
    for (let index = 0; index < this.thisRun.length; index++) {
      const key = this.thisRun.key(index);
      const value = key?.startsWith('oidc') ? this.thisRun.getItem(key) : null;
      if (key && value !== null) this.memory.set(key, value);
    }
  }

  /** Once per run of the program, however many documents and writes follow. */
  private tellNotKept(): void {
    if (!this.thisRun || this.thisRun.getItem(unprotectedNoticeKey) !== null) return;
    this.thisRun.setItem(unprotectedNoticeKey, 'true');
    this.injector.get(NoticeService).lasting(unprotectedSignInNotice, 'Verstanden');
  }

  private inOrder(write: () => Promise<void>): void {
    this.writes.run(write).catch((error: unknown) => {
      console.error('Failed to store a sign-in entry:', error);
    });
  }

  /**
   * The value to put in the settings file, or undefined when it may only live in memory. A
   * protection that failed is asked again after a wait, so that a keyring which becomes ready
   * later still gets the sign-in into the settings file.
   */
  private async protectedForm(protection: ValueProtection, value: string): Promise<string | undefined> {
    if (this.protectionFailed && Date.now() < this.protectionRetryAt) return undefined;
    let sealed: string;
    try {
      sealed = await protection.protect(value);
    } catch (error) {
      if (!this.protectionFailed) {
        console.warn('Sign-in kept in memory only: the system offers no data protection:', error);
      }
      this.protectionFailed = true;
      this.protectionRetryAt = Date.now() + this.protectionRetryDelayMs;
      this.protectionRetryDelayMs = Math.min(this.protectionRetryDelayMs * 2, protectionRetryMaxMs);
      return undefined;
    }
    if (this.protectionFailed) {
      this.protectionFailed = false;
      this.protectionRetryDelayMs = protectionRetryFirstMs;
      this.storeKeptEntries();
    }
    return sealed;
  }

  /** Data protection works again: what was kept for this run only goes to the settings file. */
  private storeKeptEntries(): void {
    if (!this.thisRun) return;
    const kept: string[] = [];
    for (let index = 0; index < this.thisRun.length; index++) {
      const key = this.thisRun.key(index);
      if (key?.startsWith(keyPrefix)) kept.push(key);
    }
    for (const key of kept) {
      const value = this.memory.get(key);
      if (value) this.setItem(key.slice(keyPrefix.length), value);
    }
  }

  /**
   * The plain text of a stored value, or undefined when a protected value cannot be read. The
   * shell recognises its own protected form and hands any other value back unchanged: an
   * entry written in the clear before is read as it is and protected on its next write.
   */
  private async readable(key: string, value: string): Promise<string | undefined> {
    if (!this.protection) return value;
    try {
      return await this.protection.unprotect(value);
    } catch (error) {
      console.warn(`Failed to read the protected sign-in entry ${key}:`, error);
      return undefined;
    }
  }
}

function withBound<T>(work: Promise<T>, boundMs: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no answer within ${boundMs} ms`)), boundMs);
    work.then(
      (result) => {
        clearTimeout(timer);
        resolve(result);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error instanceof Error ? error : new Error(String(error)));
      },
    );
  });
}
