import { DestroyRef, EnvironmentProviders, inject, provideEnvironmentInitializer } from '@angular/core';
import { focusManager } from '@tanstack/angular-query-experimental';

import { PLATFORM, Platform, Unsubscribe } from './platform';

/** The part of the query cache's focus manager that decides where focus news come from. */
export type FocusSource = Pick<typeof focusManager, 'setEventListener' | 'setFocused'>;

/**
 * Lets every query of the cache re-read when the window regains focus, in the program as in a
 * browser. The cache by itself only listens to the page's "visibilitychange", which the
 * program's web view never fires when its window loses and regains focus; the program reports
 * that through the platform instead. So the cache hears the window's focus from all three:
 * the program's window event, the page window's "focus" and "visibilitychange". Where two of
 * them come together, the cache does not start a second read while the first is running.
 * While the program's window has lost the focus, the cache counts the page as in the
 * background, until one of the three reports the focus back.
 */
export function provideQueryWindowFocus(): EnvironmentProviders {
  return provideEnvironmentInitializer(() => {
    feedWindowFocus(focusManager, inject(PLATFORM), window);
    // Back to the page's own events once the user interface is gone (between tests).
    inject(DestroyRef).onDestroy(() => focusManager.setEventListener((focused) => listenToPage(window, () => focused())));
  });
}

/**
 * Makes `platform`'s window focus and the page's own focus events the focus news of `manager`.
 * The manager sets this up again whenever the cache starts listening anew, and ends it when the
 * cache stops listening or the news come from elsewhere.
 */
export function feedWindowFocus(manager: FocusSource, platform: Platform, page: Window): void {
  manager.setEventListener((focused) => {
    let inBackground = false;
    const regained = () => {
      if (!inBackground) {
        // Without an argument the manager itself decides: focused unless the page is hidden.
        focused();
        return;
      }
      // Back to the manager's own judgement, which tells every query of the change.
      inBackground = false;
      manager.setFocused(undefined);
    };
    const lost = () => {
      inBackground = true;
      focused(false);
    };
    const stopPage = listenToPage(page, regained);
    const stopGained = followProgramWindow((handler) => platform.onWindowFocus(handler), regained, 'focus');
    const stopLost = followProgramWindow((handler) => platform.onWindowBlur(handler), lost, 'blur');
    return () => {
      stopPage();
      stopGained();
      stopLost();
      // The next listener starts from the page's own state, not from a loss this one heard.
      if (inBackground) manager.setFocused(undefined);
    };
  });
}

/** The browser's own focus news: the window's "focus" and the page's visibility. */
function listenToPage(page: Window, handler: () => void): () => void {
  page.addEventListener('focus', handler);
  page.addEventListener('visibilitychange', handler);
  return () => {
    page.removeEventListener('focus', handler);
    page.removeEventListener('visibilitychange', handler);
  };
}

/**
 * One of the program's window focus events. The subscription is made asynchronously; when it is
 * ended before it has been made, it is ended as soon as it has.
 */
function followProgramWindow(
  subscribe: (handler: () => void) => Promise<Unsubscribe>,
  handler: () => void,
  event: 'focus' | 'blur',
): () => void {
  let ended = false;
  let stop: Unsubscribe | undefined;
  const end = (unsubscribe: Unsubscribe) =>
    unsubscribe().catch((error: unknown) => console.error(`Failed to end the window ${event} subscription:`, error));
  subscribe(handler).then(
    (unsubscribe) => {
      if (ended) void end(unsubscribe);
      else stop = unsubscribe;
    },
    (error: unknown) => console.error(`Failed to follow the window ${event}:`, error),
  );
  return () => {
    ended = true;
    if (stop) void end(stop);
    stop = undefined;
  };
}
