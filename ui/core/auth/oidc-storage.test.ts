import { TestBed } from '@angular/core/testing';

import { SettingValue } from '../shell/platform';
import { FakePlatform, provideFakePlatform } from '../shell/testing/fake-platform';
import { FakeSettingsStore } from '../shell/testing/fake-settings-store';
import { NoticeService } from '../sign-in/notice.service';
import { OidcStorage, protectedEntriesKey, protectionRetryFirstMs, unprotectedSignInNotice } from './oidc-storage';

/** The program of this test; it outlives the documents that a test loads one after another. */
let program: FakePlatform;

/** The program's settings store and data protection (working unless told otherwise); its entries. */
function inTheProgram(stored: Record<string, SettingValue>, options: { protection?: boolean } = {}) {
  program = new FakePlatform({ store: new FakeSettingsStore(stored) });
  program.protection!.works = options.protection !== false;
  TestBed.configureTestingModule({ providers: [provideFakePlatform(program)] });
  return program.store.entries;
}

async function loadedStorage(): Promise<OidcStorage> {
  const storage = TestBed.inject(OidcStorage);
  await storage.init();
  return storage;
}

afterEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  vi.restoreAllMocks();
});

/** A new document of the same run: a new page of the program loads its entries anew. */
async function nextDocument(): Promise<OidcStorage> {
  TestBed.resetTestingModule();
  TestBed.configureTestingModule({ providers: [provideFakePlatform(program)] });
  return loadedStorage();
}

describe('OidcStorage inside the shell', () => {
  it('reads protected and older plain entries, and any key that begins with "oidc"', async () => {
    inTheProgram({
      'oidc.refresh_token': 'sealed(r-1)',
      'oidc.access_token': 'a-plain',
      'oidc.id_token': '',
      oidcLegacy: 'x',
      baseURL: 'https://app.tarnwell.de',
    });
    const storage = await loadedStorage();

    expect(storage.getItem('refresh_token')).toBe('r-1');
    expect(storage.getItem('access_token')).toBe('a-plain');
    expect(storage.getItem('id_token')).toBeNull();
    expect((storage as unknown as { memory: Map<string, string> }).memory.get('oidcLegacy')).toBe('x');
    expect(storage.getItem('baseURL')).toBeNull();
  });

  it('writes every value protected, a plain one included, and removes entries', async () => {
    const entries = inTheProgram({ 'oidc.access_token': 'a-plain' });
    const storage = await loadedStorage();

    storage.setItem('access_token', 'a-2');
    storage.setItem('refresh_token', 'r-2');
    storage.setItem('nonce', 'n');
    storage.setItem('nonce', null);
    expect(storage.getItem('access_token')).toBe('a-2');
    expect(storage.getItem('nonce')).toBeNull();

    await vi.waitFor(() =>
      expect(Object.fromEntries(entries)).toEqual({
        'oidc.access_token': 'sealed(a-2)',
        'oidc.refresh_token': 'sealed(r-2)',
        [protectedEntriesKey]: 'true',
      }),
    );
  });

  it('without data protection keeps the entries in memory only, never in the clear', async () => {
    const entries = inTheProgram({ 'oidc.refresh_token': 'r-old' }, { protection: false });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const storage = await loadedStorage();

    storage.setItem('access_token', 'a-secret');
    storage.setItem('refresh_token', 'r-secret');

    expect([storage.getItem('access_token'), storage.getItem('refresh_token')]).toEqual(['a-secret', 'r-secret']);
    await vi.waitFor(() => expect(entries.size).toBe(0));
    expect(JSON.stringify([...entries])).not.toContain('secret');
    expect(warn).toHaveBeenCalledOnce();
  });

  it('without data protection keeps the sign-in for the whole run, across documents', async () => {
    const entries = inTheProgram({}, { protection: false });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const first = await loadedStorage();
    first.setItem('nonce', 'n-1');
    first.setItem('PKCE_verifier', 'v-1');
    first.setItem('state', 'gone');
    first.removeItem('state');
    await vi.waitFor(() => expect(sessionStorage.getItem('oidc.PKCE_verifier')).toBe('v-1'));

    // The sign-in's answer arrives in a new document, which needs the nonce and verifier.
    const second = await nextDocument();
    expect([second.getItem('nonce'), second.getItem('PKCE_verifier'), second.getItem('state')]).toEqual([
      'n-1',
      'v-1',
      null,
    ]);
    expect(entries.size).toBe(0);
  });

  it('tells the user once per run that an unprotected sign-in ends with the program', async () => {
    inTheProgram({}, { protection: false });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const first = await loadedStorage();
    const open = vi.spyOn(TestBed.inject(NoticeService), 'lasting');
    first.setItem('nonce', 'n-1');
    await vi.waitFor(() => expect(sessionStorage.getItem('oidc.nonce')).toBe('n-1'));
    expect(open).not.toHaveBeenCalled();

    const second = await nextDocument();
    const openInSecond = vi.spyOn(TestBed.inject(NoticeService), 'lasting');
    for (const name of ['access_token', 'refresh_token', 'id_token']) second.setItem(name, `${name}-1`);
    await vi.waitFor(() => expect(sessionStorage.getItem('oidc.id_token')).toBe('id_token-1'));
    expect(openInSecond).toHaveBeenCalledExactlyOnceWith(unprotectedSignInNotice, 'Verstanden');

    const third = await nextDocument();
    const openInThird = vi.spyOn(TestBed.inject(NoticeService), 'lasting');
    third.setItem('access_token', 'access_token-2');
    await vi.waitFor(() => expect(sessionStorage.getItem('oidc.access_token')).toBe('access_token-2'));
    expect(openInThird).not.toHaveBeenCalled();
  });

  it('asks the data protection again after a wait, and then stores what was kept for the run', async () => {
    const entries = inTheProgram({}, { protection: false });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    vi.useFakeTimers({ toFake: ['Date'] });
    const storage = await loadedStorage();
    storage.setItem('refresh_token', 'r-1');
    storage.setItem('id_token', 'i-1');
    await vi.waitFor(() => expect(sessionStorage.getItem('oidc.id_token')).toBe('i-1'));

    // The Secret Service has come up; before the wait has passed nobody asks it.
    program.protection!.works = true;
    storage.setItem('access_token', 'a-1');
    await vi.waitFor(() => expect(sessionStorage.getItem('oidc.access_token')).toBe('a-1'));
    expect(entries.size).toBe(0);

    vi.setSystemTime(Date.now() + protectionRetryFirstMs);
    storage.setItem('refresh_token', 'r-2');
    await vi.waitFor(() =>
      expect(Object.fromEntries(entries)).toEqual({
        'oidc.refresh_token': 'sealed(r-2)',
        'oidc.id_token': 'sealed(i-1)',
        'oidc.access_token': 'sealed(a-1)',
        [protectedEntriesKey]: 'true',
      }),
    );
    const keptForTheRun = Array.from({ length: sessionStorage.length }, (_, index) => sessionStorage.key(index));
    expect(keptForTheRun.filter((key) => key?.startsWith('oidc'))).toEqual([]);
    vi.useRealTimers();
  });

  it('protects the entries an earlier version kept in the clear with the first write; after that a value in the clear is not taken', async () => {
    const entries = inTheProgram({ 'oidc.refresh_token': 'r-1', 'oidc.access_token': 'a-1', baseURL: 'https://localhost' });
    const first = await loadedStorage();
    expect([first.getItem('refresh_token'), first.getItem('access_token')]).toEqual(['r-1', 'a-1']);
    first.setItem('nonce', 'n-1');
    await vi.waitFor(() =>
      expect(Object.fromEntries(entries)).toEqual({
        'oidc.refresh_token': 'sealed(r-1)',
        'oidc.access_token': 'sealed(a-1)',
        'oidc.nonce': 'sealed(n-1)',
        baseURL: 'https://localhost',
        [protectedEntriesKey]: 'true',
      }),
    );

    // Something else writes a sign-in of its choosing into the file, in the clear.
    entries.set('oidc.refresh_token', 'planted');
    entries.set('oidcLegacy', 'planted');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const second = await nextDocument();
    expect([second.getItem('refresh_token'), second.getItem('access_token')]).toEqual([null, 'a-1']);
    await vi.waitFor(() =>
      expect([...entries.keys()].sort()).toEqual(['baseURL', 'oidc.access_token', 'oidc.nonce', protectedEntriesKey]),
    );
    expect(warn).toHaveBeenCalledExactlyOnceWith('Ignored 2 sign-in entries stored in the clear: the program keeps them protected.');
  });

  it('keeps using the clear entries while the system cannot protect them, and protects them once it can', async () => {
    const entries = inTheProgram({ 'oidc.refresh_token': 'r-1' }, { protection: false });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const first = await loadedStorage();
    expect(first.getItem('refresh_token')).toBe('r-1');
    first.setItem('nonce', 'n-1');
    await vi.waitFor(() => expect(sessionStorage.getItem('oidc.nonce')).toBe('n-1'));
    expect(Object.fromEntries(entries)).toEqual({ 'oidc.refresh_token': 'r-1' });

    program.protection!.works = true;
    sessionStorage.clear();
    const later = await nextDocument();
    expect(later.getItem('refresh_token')).toBe('r-1');
    later.setItem('nonce', 'n-2');
    await vi.waitFor(() =>
      expect(Object.fromEntries(entries)).toEqual({
        'oidc.refresh_token': 'sealed(r-1)',
        'oidc.nonce': 'sealed(n-2)',
        [protectedEntriesKey]: 'true',
      }),
    );
  });

  it.each<[string, Record<string, string>, (storage: OidcStorage) => void, Record<string, string>]>([
    // Reading a protected value has asked the system already: the clear ones go at once.
    ['a store that holds protected and clear entries, at start', { 'oidc.refresh_token': 'sealed(r-1)', 'oidc.nonce': 'n-1' }, () => undefined, { 'oidc.nonce': 'sealed(n-1)' }],
    ['a store whose entries are all protected already, at start', { 'oidc.refresh_token': 'sealed(r-1)' }, () => undefined, {}],
    ['a new store, at its first protected write', {}, (storage) => storage.setItem('refresh_token', 'r-1'), {}],
  ])('marks %s as protected', async (_, stored, action, alsoStored) => {
    const entries = inTheProgram(stored);
    action(await loadedStorage());
    await vi.waitFor(() =>
      expect(Object.fromEntries(entries)).toEqual({ 'oidc.refresh_token': 'sealed(r-1)', ...alsoStored, [protectedEntriesKey]: 'true' }),
    );
  });

  it('with data protection keeps nothing in the session', async () => {
    const entries = inTheProgram({});
    const storage = await loadedStorage();
    storage.setItem('refresh_token', 'r-1');
    await vi.waitFor(() => expect(entries.get('oidc.refresh_token')).toBe('sealed(r-1)'));
    expect(sessionStorage.length).toBe(0);
  });
});

describe('OidcStorage in a browser', () => {
  it('keeps the entries in local storage under "oidc." keys', async () => {
    localStorage.setItem('oidc.refresh_token', 'r-1');
    const storage = await loadedStorage();
    expect(storage.getItem('refresh_token')).toBe('r-1');

    storage.setItem('access_token', 'a-1');
    storage.removeItem('refresh_token');
    await vi.waitFor(() => expect(localStorage.getItem('oidc.access_token')).toBe('a-1'));
    expect(localStorage.getItem('oidc.refresh_token')).toBeNull();
  });
});

describe('OidcStorage sends the settings store only what changes', () => {
  type Action = (storage: OidcStorage) => void;

  /**
   * The real storage over a store holding `stored`, with or without the program's data
   * protection; returns the calls the store receives ("set key", "remove key").
   */
  async function storeCalls(stored: Record<string, string>, withProtection: boolean, action: Action, loads = true) {
    // A store whose entries have been protected before: marking it sends nothing more.
    const initial = withProtection ? { [protectedEntriesKey]: 'true', ...stored } : stored;
    const platform = new FakePlatform({ store: new FakeSettingsStore(initial), protection: withProtection });
    const calls: string[] = [];
    const { store } = platform;
    const set = store.set.bind(store);
    const remove = store.remove.bind(store);
    vi.spyOn(store, 'set').mockImplementation((key, value) => (calls.push(`set ${key}`), set(key, value)));
    vi.spyOn(store, 'remove').mockImplementation((key) => (calls.push(`remove ${key}`), remove(key)));
    if (!loads) vi.spyOn(store, 'getAll').mockRejectedValue('the store cannot be read');
    TestBed.configureTestingModule({ providers: [provideFakePlatform(platform)] });
    const storage = await loadedStorage();

    action(storage);
    // A last write that always goes out marks the end of what the action sent.
    storage.setItem('marker', 'end');
    await vi.waitFor(() => expect(calls.at(-1)).toBe('set oidc.marker'));
    return calls.slice(0, -1);
  }

  it.each<[string, Record<string, string>, Action, string[]]>([
    ['removing an entry the store does not hold', {}, (s) => s.removeItem('nonce'), []],
    ['removing a stored entry, twice', { 'oidc.nonce': 'sealed(n-1)' }, (s) => (s.removeItem('nonce'), s.removeItem('nonce')), ['remove oidc.nonce']],
    ['writing the stored value again', { 'oidc.nonce': 'sealed(n-1)' }, (s) => s.setItem('nonce', 'n-1'), []],
    ['writing another value', { 'oidc.nonce': 'sealed(n-1)' }, (s) => s.setItem('nonce', 'n-2'), ['set oidc.nonce']],
    ['writing a new entry twice, then removing it', {}, (s) => (s.setItem('nonce', 'n-1'), s.setItem('nonce', 'n-1'), s.removeItem('nonce')), ['set oidc.nonce', 'remove oidc.nonce']],
  ])('inside the program: %s', async (_, stored, action, expected) => {
    expect(await storeCalls(stored, true, action)).toEqual(expected);
  });

  it.each<[string, Record<string, string>, Action, string[]]>([
    ['removing an entry the store does not hold', {}, (s) => s.removeItem('nonce'), []],
    ['writing the stored value again', { 'oidc.nonce': 'n-1' }, (s) => s.setItem('nonce', 'n-1'), []],
    ['writing another value', { 'oidc.nonce': 'n-1' }, (s) => s.setItem('nonce', 'n-2'), ['set oidc.nonce']],
  ])('without data protection: %s', async (_, stored, action, expected) => {
    expect(await storeCalls(stored, false, action)).toEqual(expected);
  });

  it('sends every removal and write when the stored entries could not be loaded', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const calls = await storeCalls({ 'oidc.nonce': 'sealed(n-1)' }, true, (s) => (s.removeItem('state'), s.setItem('nonce', 'n-1')), false);
    expect(calls).toEqual(['remove oidc.state', 'set oidc.nonce']);
  });
});
