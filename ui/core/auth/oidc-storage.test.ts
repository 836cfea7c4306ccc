import { TestBed } from '@angular/core/testing';

import { SettingValue } from '../shell/platform';
import { FakePlatform, provideFakePlatform } from '../shell/testing/fake-platform';
import { FakeSettingsStore } from '../shell/testing/fake-settings-store';
import { NoticeService } from '../sign-in/notice.service';
import { OidcStorage, protectionRetryFirstMs, unprotectedSignInNotice } from './oidc-storage';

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
      }),
    );
    const keptForTheRun = Array.from({ length: sessionStorage.length }, (_, index) => sessionStorage.key(index));
    expect(keptForTheRun.filter((key) => key?.startsWith('oidc'))).toEqual([]);
    vi.useRealTimers();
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
