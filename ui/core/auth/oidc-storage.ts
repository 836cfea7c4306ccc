import { inject, Injectable } from '@angular/core';
import { OAuthStorage } from 'angular-oauth2-oidc';

import { isDesktopShell } from '../shell/desktop-shell';
import { protectValue, unprotectValue } from '../shell/protected-values';
import { StorageService } from '../storage/storage.service';

/** Prefix of every sign-in entry in the settings store. */
const keyPrefix = 'oidc.';

/**
 * How long startup waits for the settings store before it goes on without stored tokens,
 * so that a store that never opens leaves the user on the sign-in page rather than in a
 * blank window.
 */
export const storeLoadBoundMs = 10_000;

/**
 * The sign-in client's storage: an in-memory copy of the entries, which is the truth for
 * the client, written through to the settings store without waiting. Inside the shell every
 * value is passed through the shell's data protection first; when the system offers none,
 * the entries live in memory for this run only and nothing is written in the clear.
 */
@Injectable({ providedIn: 'root' })
export class OidcStorage implements OAuthStorage {
  private readonly store = inject(StorageService);
  private readonly memory = new Map<string, string>();
  private readonly protect = isDesktopShell();
  private protectionUnavailable = false;
  /** Store writes go out in the order they were made, even though protecting takes a while. */
  private writes: Promise<void> = Promise.resolve();

  /** Loads every stored entry whose key begins with "oidc". Never fails; runs once at startup. */
  async init(): Promise<void> {
    let entries: Record<string, unknown>;
    try {
      entries = await withBound(this.store.getAll(), storeLoadBoundMs);
    } catch (error) {
      console.error('Failed to load the sign-in entries:', error);
      return;
    }
    await Promise.all(
      Object.entries(entries)
        .filter(([key]) => key.startsWith('oidc'))
        .map(async ([key, value]) => {
          if (typeof value !== 'string') return;
          const plain = await this.readable(key, value);
          if (plain !== undefined) this.memory.set(key, plain);
        }),
    );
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
    this.inOrder(async () => {
      if (!this.protect) return this.store.set(key, value);
      const stored = await this.protectedForm(value);
      // Without protection the store must not keep an older value that no longer holds.
      return stored === undefined ? this.store.remove(key) : this.store.set(key, stored);
    });
  }

  removeItem(name: string): void {
    const key = keyPrefix + name;
    this.memory.delete(key);
    this.inOrder(() => this.store.remove(key));
  }

  private inOrder(write: () => Promise<void>): void {
    this.writes = this.writes.then(write).catch((error: unknown) => {
      console.error('Failed to store a sign-in entry:', error);
    });
  }

  /** The value to put in the settings file, or undefined when it may only live in memory. */
  private async protectedForm(value: string): Promise<string | undefined> {
    if (this.protectionUnavailable) return undefined;
    try {
      return await protectValue(value);
    } catch (error) {
      this.protectionUnavailable = true;
      console.warn('Sign-in kept in memory only: the system offers no data protection:', error);
      return undefined;
    }
  }

  /**
   * The plain text of a stored value, or undefined when a protected value cannot be read. The
   * shell recognises its own protected form and hands any other value back unchanged: an
   * entry written in the clear before is read as it is and protected on its next write.
   */
  private async readable(key: string, value: string): Promise<string | undefined> {
    if (!this.protect) return value;
    try {
      return await unprotectValue(value);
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
