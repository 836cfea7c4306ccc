import { TestBed } from '@angular/core/testing';

import { DarkModeService } from './dark-mode.service';

/** A media query list whose answer the test sets, telling its listeners as the page's does. */
class FakeColourSchemeQuery extends EventTarget {
  matches = false;

  switchTo(dark: boolean): void {
    this.matches = dark;
    this.dispatchEvent(new Event('change'));
  }
}

describe('the dark mode service', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('follows the system colour scheme as it changes', () => {
    const query = new FakeColourSchemeQuery();
    const matchMedia = vi.fn(() => query);
    vi.stubGlobal('matchMedia', matchMedia);
    const service = TestBed.inject(DarkModeService);
    expect(matchMedia).toHaveBeenCalledExactlyOnceWith('(prefers-color-scheme: dark)');
    expect(service.systemPrefersDarkMode()).toBe(false);

    query.switchTo(true);
    expect(service.systemPrefersDarkMode()).toBe(true);
    query.switchTo(false);
    expect(service.systemPrefersDarkMode()).toBe(false);
  });

  it('stays light where the page cannot ask', () => {
    vi.stubGlobal('matchMedia', undefined);
    expect(TestBed.inject(DarkModeService).systemPrefersDarkMode()).toBe(false);
  });
});
