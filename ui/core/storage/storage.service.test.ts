import { TestBed } from '@angular/core/testing';

import { buildSettings } from '../build-settings';
import { StorageService } from './storage.service';

type Args = Record<string, unknown>;
const globals = globalThis as Record<string, unknown>;

/**
 * The shell's settings store behind a fake bridge. `open` answers when the test says so;
 * `writeDelayMs` makes writes land late, as a busy shell worker would.
 */
class FakeStore {
  readonly entries = new Map<string, unknown>();
  readonly commands: string[] = [];
  writeDelayMs = 0;
  private answerOpen: (outcome: { handle: number } | { error: string }) => void = () => undefined;

  constructor() {
    const opened = new Promise<{ handle: number } | { error: string }>((resolve) => (this.answerOpen = resolve));
    const operations: Record<string, (args: Args) => unknown> = {
      'store:open': async (args) => {
        expect(args).toEqual({ path: 'store.json', options: { autoSave: true } });
        const outcome = await opened;
        if ('error' in outcome) throw outcome.error;
        return outcome.handle;
      },
      'store:get': ({ key }) => [this.entries.get(key as string) ?? null, this.entries.has(key as string)],
      'store:set': async ({ key, value }) => {
        await this.lateWrite();
        this.entries.set(key as string, value);
        return null;
      },
      'store:delete': async ({ key }) => {
        await this.lateWrite();
        return this.entries.delete(key as string);
      },
      'store:entries': () => [...this.entries],
    };
    globals['__TARNWELL_SHELL__'] = true;
    globals['__TARNWELL_IPC__'] = {
      invoke: async (command: string, args: Args) => {
        this.commands.push(command);
        if (command !== 'store:open' && args['rid'] !== 3) throw `store resource id ${String(args['rid'])} not found`;
        return operations[command](JSON.parse(JSON.stringify(args)) as Args);
      },
    };
  }

  open(): void {
    this.answerOpen({ handle: 3 });
  }

  failOpen(): void {
    this.answerOpen({ error: 'cannot resolve the data folder' });
  }

  private lateWrite(): Promise<void> {
    return new Promise((resolve) => setTimeout(resolve, this.writeDelayMs));
  }
}

/** Whether the promise has settled by now. */
async function hasSettled(promise: Promise<unknown>): Promise<boolean> {
  let settled = false;
  promise.then(
    () => (settled = true),
    () => (settled = true),
  );
  await vi.advanceTimersByTimeAsync(0);
  return settled;
}

afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
  delete globals['__TARNWELL_SHELL__'];
  delete globals['__TARNWELL_IPC__'];
});

describe('StorageService in the desktop shell', () => {
  let store: FakeStore;
  let storage: StorageService;

  beforeEach(() => {
    store = new FakeStore();
    storage = TestBed.inject(StorageService);
  });

  it('has the build flavour default as BASE_URL', () => {
    expect(storage.BASE_URL).toBe(buildSettings.serviceUrl);
  });

  it.each([
    ['missing', undefined, buildSettings.serviceUrl, true],
    ['stored as null', null, buildSettings.serviceUrl, true],
    ['another address', 'https://app-staging.example.org', 'https://app-staging.example.org', false],
  ])('getBaseUrl with "baseURL" %s', async (_, stored, expected, isDefault) => {
    if (stored !== undefined) store.entries.set('baseURL', stored);
    store.open();
    expect(await storage.getBaseUrl()).toBe(expected);
    expect(await storage.isDefaultBaseUrl()).toBe(isDefault);
  });

  it.each([null, undefined])('setBaseURL(%s) stores BASE_URL', async (address) => {
    store.entries.set('baseURL', 'https://app-staging.example.org');
    store.open();
    await storage.setBaseURL(address);
    expect(await storage.getBaseUrl()).toBe(buildSettings.serviceUrl);
    expect(store.entries.get('baseURL')).toBe(buildSettings.serviceUrl);
  });

  it('answers a get issued before the store is open within 100 ms of the opening', async () => {
    vi.useFakeTimers();
    store.entries.set('oidc.nonce', 'n-1');
    const read = storage.get('oidc.nonce');

    await vi.advanceTimersByTimeAsync(5000);
    expect(await hasSettled(read)).toBe(false);
    expect(store.commands).toEqual(['store:open']);

    store.open();
    await vi.advanceTimersByTimeAsync(100);
    expect(await hasSettled(read)).toBe(true);
    expect(await read).toBe('n-1');
  });

  it('never becomes ready when the store cannot be opened', async () => {
    vi.useFakeTimers();
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const read = storage.get('baseURL');
    store.failOpen();

    await vi.advanceTimersByTimeAsync(10_000);
    expect(await hasSettled(read)).toBe(false);
    expect(store.commands).toEqual(['store:open']);
    expect(logged).toHaveBeenCalledWith('Failed to open the settings store:', 'cannot resolve the data folder');
  });

  it('reads its own writes even when the shell answers them late', async () => {
    store.writeDelayMs = 20;
    store.open();

    void storage.set('oidc.access_token', 'a-1');
    void storage.remove('oidc.nonce');
    void storage.set('oidc.nonce', 'n-2');
    expect(await storage.get('oidc.access_token')).toBe('a-1');
    expect(await storage.getAll()).toEqual({ 'oidc.access_token': 'a-1', 'oidc.nonce': 'n-2' });
  });

  it('gets undefined for a missing entry and null for one stored as null', async () => {
    store.entries.set('oidc.id_token', null);
    store.open();
    expect(await storage.get('oidc.missing')).toBeUndefined();
    expect(await storage.get('oidc.id_token')).toBeNull();
  });

  it('does not report a failed write', async () => {
    store.open();
    await storage.getBaseUrl();
    globals['__TARNWELL_IPC__'] = { invoke: () => Promise.reject('disk full') };
    await expect(storage.set('baseURL', 'https://app.example.org')).resolves.toBeUndefined();
    await expect(storage.remove('baseURL')).resolves.toBeUndefined();
  });
});

describe('StorageService in a browser', () => {
  let storage: StorageService;

  beforeEach(() => {
    storage = TestBed.inject(StorageService);
  });

  it('keeps settings in local storage, reading empty ones as missing', async () => {
    await storage.set('oidc.nonce', 'n-1');
    await storage.set('oidc.empty', '');
    expect(localStorage.getItem('oidc.nonce')).toBe('n-1');

    expect(await storage.get('oidc.nonce')).toBe('n-1');
    expect(await storage.get('oidc.empty')).toBeUndefined();
    expect(await storage.get('oidc.missing')).toBeUndefined();
    expect(await storage.getAll()).toEqual({ 'oidc.nonce': 'n-1', 'oidc.empty': '' });

    await storage.remove('oidc.nonce');
    expect(localStorage.getItem('oidc.nonce')).toBeNull();
  });

  it('answers with BASE_URL until another address is set', async () => {
    expect(await storage.getBaseUrl()).toBe(buildSettings.serviceUrl);
    await storage.setBaseURL('https://app-staging.example.org');
    expect(await storage.getBaseUrl()).toBe('https://app-staging.example.org');
    expect(await storage.isDefaultBaseUrl()).toBe(false);
    await storage.setBaseURL(null);
    expect(localStorage.getItem('baseURL')).toBe(buildSettings.serviceUrl);
  });
});
