// How the platform choice learns whether the page runs inside the desktop program.
// The shell defines its values on the page's global object, read-only, before any of
// our scripts run; in an ordinary browser they are absent.
import { PlatformKind } from './platform-types';

/** What the shell places on the page's global object. */
interface ShellGlobals {
  /** Bridge marker: present and true inside the shell. */
  readonly __TARNWELL_SHELL__?: unknown;
  /** Operating-system values of the machine the shell runs on. */
  readonly __TARNWELL_OS__?: {
    readonly type?: unknown;
  };
}

const shellGlobals = (): ShellGlobals => globalThis as ShellGlobals;

/** Whether the page runs inside the desktop shell. */
export function isDesktopShell(): boolean {
  return Boolean(shellGlobals().__TARNWELL_SHELL__);
}

/** The operating-system class that the shell reports; only meaningful inside the shell. */
export function platformKind(): PlatformKind {
  switch (shellGlobals().__TARNWELL_OS__?.type) {
    case 'ios':
    case 'android':
      return 'mobile';
    case 'windows':
    case 'linux':
    case 'macos':
      return 'desktop';
    default:
      return 'unknown';
  }
}
