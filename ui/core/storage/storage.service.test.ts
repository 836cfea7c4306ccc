import { TestBed } from '@angular/core/testing';

import { buildSettings } from '../build-settings';
import { FakePlatform, provideFakePlatform } from '../shell/testing/fake-platform';
import { FakeSettingsStore } from '../shell/testing/fake-settings-store';
import { NoticeService } from '../sign-in/notice.service';
import { refusedServiceAddressNotice, StorageService } from './storage.service';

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
  vi.restoreAllMocks();
  localStorage.clear();
  sessionStorage.clear();
});

describe('StorageService in the desktop program', () => {
  let store: FakeSettingsStore;
  let storage: StorageService;

  beforeEach(() => {
    store = new FakeSettingsStore({}, { opensLater: true });
    TestBed.configureTestingModule({ providers: [provideFakePlatform(new FakePlatform({ store }))] });
    storage = TestBed.inject(StorageService);
  });

  it('has the build flavour default as BASE_URL', () => {
    expect(storage.BASE_URL).toBe(buildSettings.serviceUrl);
  });

  it.each([
    ['missing', undefined, buildSettings.serviceUrl, true],
    ['stored as null', null, buildSettings.serviceUrl, true],
    ['another address', 'https://app-staging.localhost', 'https://app-staging.localhost', false],
  ])('getBaseUrl with "baseURL" %s', async (_, stored, expected, isDefault) => {
    if (stored !== undefined) store.entries.set('baseURL', stored);
    store.finishOpening();
    expect(await storage.getBaseUrl()).toBe(expected);
    expect(await storage.isDefaultBaseUrl()).toBe(isDefault);
  });

  it('does not use a stored address that the custom-server form would refuse, and tells the user once a run', async () => {
    // The flavour of the tests admits services on this computer: a look-alike host is not one.
    store.entries.set('baseURL', 'https://localhost.attacker.example');
    store.finishOpening();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const lasting = vi.spyOn(TestBed.inject(NoticeService), 'lasting').mockImplementation(() => undefined);

    for (const read of [storage.getBaseUrl(), storage.getBaseUrl(), storage.getAll().then(() => storage.getBaseUrl())]) {
      expect(await read).toBe(buildSettings.serviceUrl);
    }
    expect(await storage.isDefaultBaseUrl()).toBe(true);
    expect(lasting).toHaveBeenCalledExactlyOnceWith(refusedServiceAddressNotice, 'Verstanden');
    expect(warn).toHaveBeenCalledOnce();
    expect(store.entries.get('baseURL')).toBe('https://localhost.attacker.example');

    // A new document of the same run reads the file again, but does not tell the user again.
    TestBed.resetTestingModule();
    TestBed.configureTestingModule({ providers: [provideFakePlatform(new FakePlatform({ store }))] });
    const lastingLater = vi.spyOn(TestBed.inject(NoticeService), 'lasting').mockImplementation(() => undefined);
    expect(await TestBed.inject(StorageService).getBaseUrl()).toBe(buildSettings.serviceUrl);
    expect(lastingLater).not.toHaveBeenCalled();
  });

  it.each([null, undefined])('setBaseURL(%s) stores BASE_URL', async (address) => {
    store.entries.set('baseURL', 'https://app-staging.localhost');
    store.finishOpening();
    await storage.setBaseURL(address);
    expect(await storage.getBaseUrl()).toBe(buildSettings.serviceUrl);
    expect(store.entries.get('baseURL')).toBe(buildSettings.serviceUrl);
  });

  it.each([
    ['before the store opens', false],
    ['after it has opened', true],
  ])('sends a call made %s the moment the store is open, without waiting for a timer', async (_, openFirst) => {
    vi.useFakeTimers();
    store.entries.set('oidc.nonce', 'n-1');
    if (openFirst) store.finishOpening();
    const read = storage.get('oidc.nonce');

    if (!openFirst) {
      await vi.advanceTimersByTimeAsync(5000);
      expect(await hasSettled(read)).toBe(false);
      store.finishOpening();
    }
    // No time passes: the call does not wait for a timer.
    expect(await hasSettled(read)).toBe(true);
    expect(await read).toBe('n-1');
  });

  it('runs the calls made before the open in the order they were made, before any later call', async () => {
    const sent = (['get', 'set', 'remove', 'getAll'] as const).map((name) => ({ name, spy: vi.spyOn(store, name) }));
    const order = () =>
      sent
        .flatMap(({ name, spy }) => spy.mock.invocationCallOrder.map((at) => ({ name, at })))
        .sort((a, b) => a.at - b.at)
        .map(({ name }) => name);
    store.entries.set('oidc.nonce', 'n-0');
    const early = [
      storage.get('oidc.nonce'),
      storage.set('oidc.nonce', 'n-1'),
      storage.get('oidc.nonce'),
      storage.remove('oidc.nonce'),
    ];
    expect(order()).toEqual([]);

    store.finishOpening();
    const late = storage.getAll();
    expect(await Promise.all(early)).toEqual(['n-0', undefined, 'n-1', undefined]);
    expect(await late).toEqual({});
    expect(order()).toEqual(['get', 'set', 'get', 'remove', 'getAll']);
  });

  it('knows the service address from a read of every setting and its own later writes, without asking the store', async () => {
    store.entries.set('baseURL', 'https://app-staging.localhost');
    store.finishOpening();
    const reads = vi.spyOn(store, 'get');

    await storage.getAll();
    expect(await storage.getBaseUrl()).toBe('https://app-staging.localhost');
    await storage.setBaseURL('https://app-test.localhost');
    expect(await storage.getBaseUrl()).toBe('https://app-test.localhost');
    await storage.remove('baseURL');
    expect(await storage.isDefaultBaseUrl()).toBe(true);
    expect(reads).not.toHaveBeenCalled();
  });

  it('never becomes ready when the store cannot be opened', async () => {
    vi.useFakeTimers();
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const read = storage.get('baseURL');
    store.failOpening('cannot resolve the data folder');

    await vi.advanceTimersByTimeAsync(10_000);
    expect(await hasSettled(read)).toBe(false);
    expect(logged).toHaveBeenCalledWith('Failed to open the settings store:', 'cannot resolve the data folder');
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
    await storage.setBaseURL('https://app-staging.localhost');
    expect(await storage.getBaseUrl()).toBe('https://app-staging.localhost');
    expect(await storage.isDefaultBaseUrl()).toBe(false);
    await storage.setBaseURL(null);
    expect(localStorage.getItem('baseURL')).toBe(buildSettings.serviceUrl);
  });
});
