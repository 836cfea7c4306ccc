import { TestBed } from '@angular/core/testing';
import { focusManager, provideTanStackQuery, QueryClient, QueryObserver } from '@tanstack/angular-query-experimental';

import { provideQueryWindowFocus } from './query-window-focus';
import { FakePlatform, provideFakePlatform } from './testing/fake-platform';

/** A query as a screen holds it, with the cache's focus rule of the program. */
function watchedQuery(platform: FakePlatform) {
  TestBed.configureTestingModule({
    providers: [
      provideFakePlatform(platform),
      provideTanStackQuery(new QueryClient({ defaultOptions: { queries: { retry: false, refetchOnWindowFocus: 'always' } } })),
      provideQueryWindowFocus(),
    ],
  });
  const read = vi.fn(async () => 'Liste');
  const observer = new QueryObserver(TestBed.inject(QueryClient), { queryKey: ['quick-actions', 1], queryFn: read });
  const stop = observer.subscribe(() => undefined);
  return { read, stop };
}

describe('window focus and the query cache', () => {
  it.each([
    ["the program's window gains focus", (platform: FakePlatform) => platform.focusWindow()],
    ["the browser window's focus event", () => window.dispatchEvent(new Event('focus'))],
    ['the page becomes visible', () => document.dispatchEvent(new Event('visibilitychange', { bubbles: true }))],
  ])('re-reads every watched query when %s', async (_case, regainFocus) => {
    const platform = new FakePlatform();
    const { read, stop } = watchedQuery(platform);
    await vi.waitFor(() => expect(read).toHaveBeenCalledTimes(1));
    await vi.waitFor(() => expect(platform.subscriptions.focus).toBe(1));

    regainFocus(platform);
    await vi.waitFor(() => expect(read).toHaveBeenCalledTimes(2));
    regainFocus(platform);
    await vi.waitFor(() => expect(read).toHaveBeenCalledTimes(3));
    stop();
  });

  it.each([
    ["the program's window gains focus again", (platform: FakePlatform) => platform.focusWindow()],
    ["the browser window's focus event", () => window.dispatchEvent(new Event('focus'))],
    ['the page becomes visible', () => document.dispatchEvent(new Event('visibilitychange', { bubbles: true }))],
  ])("counts the page as in the background while the program's window has lost the focus, until %s", async (_case, regainFocus) => {
    const platform = new FakePlatform();
    const { read, stop } = watchedQuery(platform);
    await vi.waitFor(() => expect(read).toHaveBeenCalledTimes(1));
    await vi.waitFor(() => expect(platform.subscriptions).toMatchObject({ focus: 1, blur: 1 }));

    platform.blurWindow();
    expect(focusManager.isFocused()).toBe(false);
    platform.blurWindow();
    expect(focusManager.isFocused()).toBe(false);
    expect(read).toHaveBeenCalledTimes(1);

    regainFocus(platform);
    expect(focusManager.isFocused()).toBe(true);
    await vi.waitFor(() => expect(read).toHaveBeenCalledTimes(2));
    stop();
  });

  it('leaves the next user interface in the foreground when this one ends in the background', async () => {
    const platform = new FakePlatform();
    const { stop } = watchedQuery(platform);
    await vi.waitFor(() => expect(platform.subscriptions.blur).toBe(1));
    platform.blurWindow();
    expect(focusManager.isFocused()).toBe(false);
    stop();
    TestBed.resetTestingModule();
    await vi.waitFor(() => expect(platform.subscriptions.blur).toBe(0));
    expect(focusManager.isFocused()).toBe(true);
  });

  it("ends the program's subscription with the user interface", async () => {
    const platform = new FakePlatform();
    const { stop } = watchedQuery(platform);
    await vi.waitFor(() => expect(platform.subscriptions.focus).toBe(1));
    stop();
    TestBed.resetTestingModule();
    await vi.waitFor(() => expect(platform.subscriptions).toMatchObject({ focus: 0, blur: 0 }));
  });

  it('keeps following the browser when the program refuses the subscription', async () => {
    const platform = new FakePlatform();
    platform.subscriptionFailure = 'event:listen not allowed';
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { read, stop } = watchedQuery(platform);
    await vi.waitFor(() => expect(read).toHaveBeenCalledTimes(1));
    await vi.waitFor(() => expect(logged).toHaveBeenCalledWith('Failed to follow the window focus:', 'event:listen not allowed'));

    window.dispatchEvent(new Event('focus'));
    await vi.waitFor(() => expect(read).toHaveBeenCalledTimes(2));
    stop();
    logged.mockRestore();
  });
});
