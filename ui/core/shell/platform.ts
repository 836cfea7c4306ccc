// The one typed object through which the user interface uses what differs between the
// desktop program and an ordinary browser. Everything outside this folder injects
// `PLATFORM` and asks it; only this folder knows the program's bridge.
import { InjectionToken } from '@angular/core';

import { BrowserPlatform } from './browser-platform';
import { Platform } from './platform-types';

export type {
  Platform,
  PlatformKind,
  ProgramUpdater,
  SettingsStore,
  SettingValue,
  SignInReturn,
  Unsubscribe,
  UpdateOffer,
  ValueProtection,
} from './platform-types';

/**
 * The platform of this page. Without a provider it is the page's own browser; the
 * bootstrap provides the choice (`providePlatform`), tests a fake (`provideFakePlatform`).
 */
export const PLATFORM = new InjectionToken<Platform>('Platform', {
  providedIn: 'root',
  factory: () => new BrowserPlatform(),
});
