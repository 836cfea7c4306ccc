import { DOCUMENT } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { BrowserPlatform } from './browser-platform';
import { DesktopPlatform } from './desktop-platform';
import { PLATFORM } from './platform';
import { providePlatform } from './provide-platform';
import { FakeBridge } from './testing/fake-bridge';

const globals = globalThis as Record<string, unknown>;

afterEach(() => {
  FakeBridge.remove();
  delete globals['__TARNWELL_SHELL__'];
  delete globals['__TARNWELL_OS__'];
  vi.unstubAllGlobals();
});

describe('providePlatform', () => {
  it.each([
    [true, DesktopPlatform],
    [undefined, BrowserPlatform],
  ])('with the bridge marker %j chooses %o', (marker, expected) => {
    if (marker !== undefined) globals['__TARNWELL_SHELL__'] = marker;
    TestBed.configureTestingModule({ providers: [providePlatform()] });
    expect(TestBed.inject(PLATFORM)).toBeInstanceOf(expected);
  });
});

describe('DesktopPlatform', () => {
  const platform = () => new DesktopPlatform(document);

  it.each([
    ['windows', 'desktop', 'program-link'],
    ['android', 'mobile', 'program-link'],
  ])('on %s is a %s system whose sign-in answers through the program link', (type, osKind, signInReturn) => {
    globals['__TARNWELL_OS__'] = { type };
    expect(platform()).toMatchObject({ kind: 'desktop', osKind, signInReturn, userChoosesService: true });
  });

  it('follows deep links for every listener and hands on the first link', async () => {
    const bridge = new FakeBridge({ 'event:listen': () => 4, 'event:unlisten': () => null });
    const links: string[] = [];
    const stop = await platform().onDeepLink((link) => links.push(link));

    expect(bridge.argsOf('event:listen')).toEqual({ event: 'deep-link://new-url', target: 'any', handler: 1 });
    bridge.emit('deep-link://new-url', ['tarnwell-orvane://callback?code=1', 'tarnwell-orvane://12/alarm']);
    bridge.emit('deep-link://new-url', [7]);
    expect(links).toEqual(['tarnwell-orvane://callback?code=1']);

    await stop();
    expect(bridge.argsOf('event:unlisten')).toEqual({ event: 'deep-link://new-url', eventId: 4 });
    expect(bridge.registeredCallbacks).toBe(0);
  });

  it('follows the focus of the window "main"', async () => {
    const bridge = new FakeBridge({ 'event:listen': () => 5 });
    const focused = vi.fn();
    await platform().onWindowFocus(focused);

    expect(bridge.argsOf('event:listen')).toEqual({ event: 'window://focus', target: 'main', handler: 1 });
    bridge.emit('window://focus', null);
    expect(focused).toHaveBeenCalledOnce();
  });

  it('fails a subscription that the shell refuses, and leaves no handler behind', async () => {
    const bridge = new FakeBridge();
    await expect(platform().onWindowFocus(() => undefined)).rejects.toBe('event:listen not allowed');
    expect(bridge.registeredCallbacks).toBe(0);
  });

  it('opens addresses with the URL opener and protects values with the shell', async () => {
    const bridge = new FakeBridge({
      'opener:open_url': () => null,
      'store:protect': ({ value }) => `sealed(${String(value)})`,
      'store:unprotect': ({ value }) => String(value).slice('sealed('.length, -1),
    });
    const desktop = platform();

    await desktop.openUrl('https://sso.example.org/connect/logout');
    expect(await desktop.protection.protect('r-1')).toBe('sealed(r-1)');
    expect(await desktop.protection.unprotect('sealed(r-1)')).toBe('r-1');
    expect(bridge.calls).toEqual([
      { command: 'opener:open_url', args: { url: 'https://sso.example.org/connect/logout' } },
      { command: 'store:protect', args: { value: 'r-1' } },
      { command: 'store:unprotect', args: { value: 'sealed(r-1)' } },
    ]);
  });

  // The page's own files are answered by the program's scheme, which the shell's client does
  // not speak: the icon registry's request for the brand mark must reach the page's fetch.
  it.each([
    ['assets/logo.svg', 'page'],
    ['/assets/logo.svg', 'page'],
    [`${location.origin}/assets/logo.svg`, 'page'],
    ['https://app.example.org/api/v1/user', 'shell'],
    ['https://sso.example.org/.well-known/openid-configuration', 'shell'],
    [`${location.protocol}//${location.hostname}:1/assets/logo.svg`, 'shell'],
  ])('fetch of %s goes to the %s', async (url, expected) => {
    const bridge = new FakeBridge({
      'http:fetch': () => ({ status: 204, statusText: 'No Content', url, headers: [], body: '' }),
    });
    const pageFetch = vi.fn(async () => new Response('<svg/>'));
    vi.stubGlobal('fetch', pageFetch);

    await new DesktopPlatform(TestBed.inject(DOCUMENT)).fetch(url, { method: 'GET' });

    expect([pageFetch.mock.calls.length, bridge.commands().length > 0 ? 1 : 0]).toEqual(
      expected === 'page' ? [1, 0] : [0, 1],
    );
    if (expected === 'page') expect(pageFetch).toHaveBeenCalledWith(url, { method: 'GET' });
    else expect(bridge.argsOf('http:fetch')).toMatchObject({ clientConfig: { url } });
  });
});
