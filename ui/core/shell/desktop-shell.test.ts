import { isDesktopShell, platformKind } from './desktop-shell';

type Globals = Record<'__TARNWELL_SHELL__' | '__TARNWELL_OS__', unknown>;
const globals = globalThis as unknown as Globals;

afterEach(() => {
  delete (globals as Partial<Globals>).__TARNWELL_SHELL__;
  delete (globals as Partial<Globals>).__TARNWELL_OS__;
});

describe('platformKind', () => {
  it.each([
    ['ios', 'mobile'],
    ['android', 'mobile'],
    ['windows', 'desktop'],
    ['linux', 'desktop'],
    ['macos', 'desktop'],
    ['freebsd', 'unknown'],
    ['Windows', 'unknown'],
    [undefined, 'unknown'],
  ])('operating-system type %j is %s', (type, kind) => {
    globals.__TARNWELL_OS__ = { type };
    expect(platformKind()).toBe(kind);
  });

  it('is "unknown" in a browser, where the shell reports nothing', () => {
    expect(platformKind()).toBe('unknown');
  });
});

describe('isDesktopShell', () => {
  it.each([
    [undefined, false],
    [false, false],
    [true, true],
  ])('bridge marker %j gives %s', (marker, expected) => {
    if (marker !== undefined) globals.__TARNWELL_SHELL__ = marker;
    expect(isDesktopShell()).toBe(expected);
  });
});
