import { DestroyRef, Injectable, signal } from '@angular/core';

/** A screen's refresh action: re-reads its data and settles once that is done, also on failure. */
export type RefreshAction = () => Promise<unknown>;

/** A screen's load-more action. */
export type LoadMoreAction = () => unknown;

/**
 * Pull-to-refresh for the screens of the signed-in frame. The frame provides one instance to
 * itself and its screens; each screen registers its refresh action for its own lifetime, and
 * the frame hands the gestures of its pull-to-refresh container to `_onRefresh` and
 * `_onLoadMore`. The frame's own instance is the one its screens see; the root instance only
 * keeps a screen shown outside the frame working, where nothing ever pulls.
 */
@Injectable({ providedIn: 'root' })
export class RefreshService {
  /** Whether a pull may start a refresh now; the screen's top guard switches it as the list scrolls. */
  readonly enabled = signal(false);
  /**
   * Whether the screen shown has a refresh action, whatever its scroll position: the frame's
   * reload control, the keyboard's way to refresh, works from anywhere in the screen.
   */
  readonly hasRefreshAction = signal(false);
  /** Whether a refresh started by the reload control is running. */
  readonly refreshing = signal(false);

  private refreshAction: RefreshAction | undefined;
  private loadMoreAction: LoadMoreAction | undefined;

  get refreshCallback(): RefreshAction | undefined {
    return this.refreshAction;
  }

  get loadMoreCallback(): LoadMoreAction | undefined {
    return this.loadMoreAction;
  }

  /**
   * Makes `action` the refresh action until `lifetime` ends, and allows pulling. Only the
   * registration that is still current is undone at the end, so a screen that goes away after
   * its successor has registered does not switch off the successor's refresh.
   */
  onRefresh(lifetime: DestroyRef, action: RefreshAction): void {
    this.refreshAction = action;
    this.enabled.set(true);
    this.hasRefreshAction.set(true);
    lifetime.onDestroy(() => {
      if (this.refreshAction === action) {
        this.refreshAction = undefined;
        this.enabled.set(false);
        this.hasRefreshAction.set(false);
      }
    });
  }

  /** Makes `action` the load-more action until `lifetime` ends. */
  onLoadMore(lifetime: DestroyRef, action: LoadMoreAction): void {
    this.loadMoreAction = action;
    lifetime.onDestroy(() => {
      if (this.loadMoreAction === action) {
        this.loadMoreAction = undefined;
      }
    });
  }

  /**
   * The user has pulled: runs the refresh action and calls `done` once it has settled, so that
   * the spinner stops even when the action fails. Without an action, `done` is called at once.
   */
  async _onRefresh(done: () => void): Promise<void> {
    const action = this.refreshAction;
    try {
      if (action) {
        await action();
      }
    } catch (error) {
      console.error('Refresh: the screen could not be refreshed', error);
    } finally {
      done();
    }
  }

  /**
   * The reload control was pressed: runs the refresh action like a pull. A press while an
   * earlier one still runs starts nothing, so that holding Enter does not pile up reads.
   */
  async refreshNow(): Promise<void> {
    if (this.refreshing()) return;
    this.refreshing.set(true);
    await this._onRefresh(() => this.refreshing.set(false));
  }

  /** The user has scrolled near the end of the content: runs the load-more action, if any. */
  _onLoadMore(): void {
    this.loadMoreAction?.();
  }
}
