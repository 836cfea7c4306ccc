import { Component, DestroyRef, inject } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { RefreshService } from './refresh.service';
import { TopGuardDirective } from './top-guard.directive';

/** A screen that registers `action` and scrolls a list carrying the top guard. */
@Component({
  imports: [TopGuardDirective],
  template: '<div class="list" topGuard></div>',
})
class ScreenComponent {
  static action: () => Promise<unknown> = () => Promise.resolve();

  constructor() {
    // A closure of its own, as every screen registers its own action.
    inject(RefreshService).onRefresh(inject(DestroyRef), () => ScreenComponent.action());
  }
}

function setUp(action: () => Promise<unknown> = () => Promise.resolve()) {
  TestBed.configureTestingModule({ providers: [RefreshService] });
  ScreenComponent.action = action;
  const refresh = TestBed.inject(RefreshService);
  const fixture = TestBed.createComponent(ScreenComponent);
  fixture.detectChanges();
  const list = (fixture.nativeElement as HTMLElement).querySelector<HTMLElement>('.list')!;
  let scrollTop = 0;
  Object.defineProperty(list, 'scrollTop', { get: () => scrollTop });
  const scrollTo = (top: number) => {
    scrollTop = top;
    list.dispatchEvent(new Event('scroll'));
  };
  return { refresh, fixture, list, scrollTo };
}

describe('RefreshService', () => {
  it('is switched off until a screen registers, and again when the screen ends', () => {
    TestBed.configureTestingModule({ providers: [RefreshService] });
    expect(TestBed.inject(RefreshService).enabled()).toBe(false);
    TestBed.resetTestingModule();

    const { refresh, fixture } = setUp();
    expect(refresh.enabled()).toBe(true);
    expect(refresh.refreshCallback).toBeDefined();

    fixture.destroy();
    expect(refresh.enabled()).toBe(false);
    expect(refresh.refreshCallback).toBeUndefined();
  });

  it('keeps the registration of a screen that registered before its predecessor ended', () => {
    const { refresh, fixture } = setUp();
    const successor = TestBed.createComponent(ScreenComponent);
    const successorAction = refresh.refreshCallback;

    fixture.destroy();
    expect(refresh.enabled()).toBe(true);
    expect(refresh.refreshCallback).toBe(successorAction);

    successor.destroy();
    expect(refresh.enabled()).toBe(false);
  });

  it('signals done only once the action has settled, also when it fails', async () => {
    let settle!: (ok: boolean) => void;
    const action = vi.fn(() => new Promise<void>((resolve, reject) => (settle = (ok) => (ok ? resolve() : reject(new Error('offline'))))));
    const { refresh } = setUp(action);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);

    for (const ok of [true, false]) {
      const done = vi.fn();
      const pull = refresh._onRefresh(done);
      await Promise.resolve();
      expect(done).not.toHaveBeenCalled();
      settle(ok);
      await pull;
      expect(done).toHaveBeenCalledOnce();
    }
    expect(action).toHaveBeenCalledTimes(2);
  });

  it('signals done at once without a refresh action', async () => {
    TestBed.configureTestingModule({ providers: [RefreshService] });
    const done = vi.fn();
    await TestBed.inject(RefreshService)._onRefresh(done);
    expect(done).toHaveBeenCalledOnce();
  });

  it('offers the reload control while a screen has an action, wherever its list is scrolled', () => {
    const { refresh, fixture, scrollTo } = setUp();
    scrollTo(300);
    expect(refresh.enabled()).toBe(false);
    expect(refresh.hasRefreshAction()).toBe(true);
    fixture.destroy();
    expect(refresh.hasRefreshAction()).toBe(false);
  });

  it('runs the action once per press of the reload control, not again while it runs, also after a failure', async () => {
    let settle!: (ok: boolean) => void;
    const action = vi.fn(() => new Promise<void>((resolve, reject) => (settle = (ok) => (ok ? resolve() : reject(new Error('offline'))))));
    const { refresh } = setUp(action);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);

    for (const ok of [false, true]) {
      const press = refresh.refreshNow();
      expect(refresh.refreshing()).toBe(true);
      await refresh.refreshNow();
      settle(ok);
      await press;
      expect(refresh.refreshing()).toBe(false);
    }
    expect(action).toHaveBeenCalledTimes(2);
  });

  it('runs the load-more action only while its screen lives', () => {
    const { refresh, fixture } = setUp();
    const loadMore = vi.fn();
    refresh.onLoadMore(fixture.componentRef.injector.get(DestroyRef), loadMore);
    refresh._onLoadMore();
    fixture.destroy();
    refresh._onLoadMore();
    expect(loadMore).toHaveBeenCalledOnce();
  });
});

describe('topGuard', () => {
  it('switches off the list’s own overscroll', () => {
    expect(setUp().list.style.overscrollBehavior).toBe('none');
  });

  it('allows pulling only while the list is at its top', () => {
    const { refresh, scrollTo } = setUp();
    const seen = [120, 300, 0, 0, 40].map((top) => {
      scrollTo(top);
      return refresh.enabled();
    });
    expect(seen).toEqual([false, false, true, true, false]);
  });

  it('leaves the switch alone while the position does not change', () => {
    const { refresh, scrollTo } = setUp();
    scrollTo(0);
    refresh.enabled.set(false);
    scrollTo(0);
    expect(refresh.enabled()).toBe(false);
  });
});
