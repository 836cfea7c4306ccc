import { DOCUMENT, inject, Provider } from '@angular/core';

import { BrowserPlatform } from './browser-platform';
import { DesktopPlatform } from './desktop-platform';
import { isDesktopShell } from './desktop-shell';
import { PLATFORM } from './platform';

/** Chooses the platform once, when the user interface starts: the program's, or the browser's. */
export function providePlatform(): Provider {
  return {
    provide: PLATFORM,
    useFactory: () => (isDesktopShell() ? new DesktopPlatform(inject(DOCUMENT)) : new BrowserPlatform()),
  };
}
