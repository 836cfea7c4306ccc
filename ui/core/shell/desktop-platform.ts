import { isDevelopmentBuild } from '../build-settings';
import { listen } from './bridge';
import { platformKind } from './desktop-shell';
import { Platform, SignInReturn, Unsubscribe, ValueProtection } from './platform-types';
import { protectValue, unprotectValue } from './protected-values';
import { ShellStore } from './shell-store';
import { ShellUpdater } from './shell-updater';
import { openUrl } from './url-opener';

/** The shell event that carries links of the program's URL scheme: a list of URL strings. */
const deepLinkEvent = 'deep-link://new-url';
/** The shell events that report the program's window gaining and losing the focus. */
const windowFocusEvent = 'window://focus';
const windowBlurEvent = 'window://blur';

/** The user interface inside the desktop program, over the program's bridge. */
export class DesktopPlatform implements Platform {
  readonly kind = 'desktop';
  readonly osKind = platformKind();
  readonly store = new ShellStore();
  readonly protection: ValueProtection = { protect: protectValue, unprotect: unprotectValue };
  readonly updater = new ShellUpdater();
  readonly userChoosesService = true;
  /** A development build on a desktop system loads its page from the development server. */
  readonly signInReturn: SignInReturn =
    this.osKind === 'desktop' && isDevelopmentBuild ? 'development-server' : 'program-link';

  constructor(private readonly document: Document) {}

  /**
   * The shell's HTTP client, outside the page's origin rules. The page's own files (relative
   * addresses and any on the page's origin, such as the icons the icon registry loads) go to
   * the page's fetch: the shell's client speaks only HTTP(S), and the program's own scheme
   * answers the page alone.
   */
  fetch(url: string, init: RequestInit): Promise<Response> {
    if (isPageOwnAddress(url, this.document)) return globalThis.fetch(url, init);
    // Loaded with the first request, which the first page waits for anyway.
    return import('./shell-fetch').then(({ shellRequest }) => shellRequest(url, init));
  }

  openUrl(url: string): Promise<void> {
    return openUrl(url);
  }

  onWindowFocus(handler: () => void): Promise<Unsubscribe> {
    return listen(windowFocusEvent, () => handler(), 'main');
  }

  onWindowBlur(handler: () => void): Promise<Unsubscribe> {
    return listen(windowBlurEvent, () => handler(), 'main');
  }

  onDeepLink(handler: (link: string) => void): Promise<Unsubscribe> {
    return listen<string[]>(deepLinkEvent, ({ payload }) => {
      const [link] = payload;
      if (typeof link === 'string') handler(link);
    });
  }
}

/** Whether an address, resolved against the document, lies on the page's own origin. */
function isPageOwnAddress(url: string, document: Document): boolean {
  let resolved: URL;
  try {
    resolved = new URL(url, document.baseURI);
  } catch {
    return false;
  }
  // Compared by scheme and host: the standard origin of an address on the program's own
  // scheme is opaque ("null") and equals nothing.
  const page = document.location;
  return resolved.protocol === page.protocol && resolved.host === page.host;
}
