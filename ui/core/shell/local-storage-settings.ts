import { SettingsStore } from './platform-types';

/** The settings in the page's local storage: open from the start; an empty value counts as none. */
export class LocalStorageSettings implements SettingsStore {
  isOpen(): boolean {
    return true;
  }

  async open(): Promise<void> {
    // Nothing to open.
  }

  async get(key: string): Promise<string | undefined> {
    return localStorage.getItem(key) || undefined;
  }

  set(key: string, value: string): void {
    try {
      localStorage.setItem(key, value);
    } catch {
      // A full or disabled local storage loses the setting, as a failed write in the program does.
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
