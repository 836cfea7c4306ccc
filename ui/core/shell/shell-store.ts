import { InTurn } from '../in-flight/in-turn';
import { invoke } from './bridge';
import { SettingsStore, SettingValue } from './platform-types';

/**
 * The program's settings file "store.json". Bridge calls run on the shell's workers in any
 * order, so the calls of this page are sent one after the other: a read always sees the
 * writes issued before it.
 */
export class ShellStore implements SettingsStore {
  private handle: number | null = null;
  private readonly calls = new InTurn();

  isOpen(): boolean {
    return this.handle !== null;
  }

  async open(): Promise<void> {
    this.handle = await invoke<number>('store:open', { path: 'store.json', options: { autoSave: true } });
  }

  async get(key: string): Promise<SettingValue | undefined> {
    const [value, exists] = await this.calls.run(() =>
      invoke<[SettingValue, boolean]>('store:get', { rid: this.handle, key }),
    );
    return exists ? value : undefined;
  }

  set(key: string, value: string): void {
    this.calls.run(() => invoke('store:set', { rid: this.handle, key, value })).catch(() => undefined);
  }

  remove(key: string): void {
    this.calls.run(() => invoke('store:delete', { rid: this.handle, key })).catch(() => undefined);
  }

  async getAll(): Promise<Record<string, SettingValue>> {
    const entries = await this.calls.run(() => invoke<[string, SettingValue][]>('store:entries', { rid: this.handle }));
    return Object.fromEntries(entries);
  }
}
