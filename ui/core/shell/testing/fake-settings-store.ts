import { SettingsStore, SettingValue } from '../platform-types';

/**
 * A settings store in memory for tests. It opens at once unless made with `opensLater`;
 * then the test opens it, or fails the opening, when it wants.
 */
export class FakeSettingsStore implements SettingsStore {
  readonly entries: Map<string, SettingValue>;
  private opened: boolean;
  private answerOpen: (failure?: unknown) => void = () => undefined;

  constructor(entries: Record<string, SettingValue> = {}, { opensLater = false } = {}) {
    this.entries = new Map(Object.entries(entries));
    this.opened = !opensLater;
  }

  isOpen(): boolean {
    return this.opened;
  }

  open(): Promise<void> {
    if (this.opened) return Promise.resolve();
    return new Promise((resolve, reject) => {
      this.answerOpen = (failure) => {
        if (failure === undefined) {
          this.opened = true;
          resolve();
        } else {
          reject(failure);
        }
      };
    });
  }

  /** Lets a pending `open` succeed. */
  finishOpening(): void {
    this.answerOpen();
  }

  /** Lets a pending `open` fail with `failure`. */
  failOpening(failure: unknown): void {
    this.answerOpen(failure);
  }

  async get(key: string): Promise<SettingValue | undefined> {
    return this.entries.has(key) ? this.entries.get(key) : undefined;
  }

  set(key: string, value: string): void {
    this.entries.set(key, value);
  }

  remove(key: string): void {
    this.entries.delete(key);
  }

  async getAll(): Promise<Record<string, SettingValue>> {
    return Object.fromEntries(this.entries);
  }
}
