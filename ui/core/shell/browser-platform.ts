import { LocalStorageSettings } from './local-storage-settings';
import { Platform, SignInReturn, Unsubscribe } from './platform-types';

const nothingToEnd: Unsubscribe = async () => undefined;

/** The user interface in an ordinary browser: local storage, the page's fetch, no program. */
export class BrowserPlatform implements Platform {
  readonly kind = 'browser';
  readonly osKind = 'unknown';
  readonly store = new LocalStorageSettings();
  readonly protection = null;
  readonly updater = null;
  readonly userChoosesService = false;
  readonly signInReturn: SignInReturn = 'page';

  fetch(url: string, init: RequestInit): Promise<Response> {
    return globalThis.fetch(url, init);
  }

  async openUrl(url: string): Promise<void> {
    globalThis.open(url, '_blank', 'noopener');
  }

  async onWindowFocus(): Promise<Unsubscribe> {
    return nothingToEnd;
  }

  async onWindowBlur(): Promise<Unsubscribe> {
    return nothingToEnd;
  }

  async onDeepLink(): Promise<Unsubscribe> {
    return nothingToEnd;
  }
}
