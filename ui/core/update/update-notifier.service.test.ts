import { provideZonelessChangeDetection } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { MATERIAL_ANIMATIONS } from '@angular/material/core';

import { FakePlatform, provideFakePlatform } from '../shell/testing/fake-platform';
import { FakeUpdater, updateOffer } from '../shell/testing/fake-updater';
import { UpdateNotifierService } from './update-notifier.service';

const NOTICE = 'Tarnwell Orvane hat ein Update erhalten.';
const TEN_MINUTES = 600_000;

/** The notifier on the given platform (none: the page's own browser), started as the root starts it. */
function startNotifier(platform?: FakePlatform): void {
  TestBed.configureTestingModule({
    providers: [
      provideZonelessChangeDetection(),
      // A dismissed notice leaves at once, so that its absence shows right away.
      { provide: MATERIAL_ANIMATIONS, useValue: { animationsDisabled: true } },
      ...(platform ? [provideFakePlatform(platform)] : []),
    ],
  });
  TestBed.inject(UpdateNotifierService).init();
}

const snackBar = () => document.querySelector('mat-snack-bar-container');
const restartButton = () => snackBar()?.querySelector('button') ?? null;

// The notices load the snackbar on first use; loaded here, that costs no test its time limit.
beforeAll(() => import('@angular/material/snack-bar'), 60_000);
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('UpdateNotifierService', () => {
  it.each([
    ['in a browser', undefined],
    ['in the program on a mobile system', new FakePlatform({ osKind: 'mobile' })],
    ['in the program on an unknown system', new FakePlatform({ osKind: 'unknown' })],
  ])('starts no timer and never checks %s', async (_, platform) => {
    startNotifier(platform);
    expect(vi.getTimerCount()).toBe(0);
    await vi.advanceTimersByTimeAsync(TEN_MINUTES * 2);
    expect(platform?.updater?.calls ?? []).toEqual([]);
  });

  it('checks first after 5000 ms, then every ten minutes while there is no update', async () => {
    const updater = new FakeUpdater();
    startNotifier(new FakePlatform({ updater }));
    // A second start changes nothing: still one cycle at a time.
    TestBed.inject(UpdateNotifierService).init();

    await vi.advanceTimersByTimeAsync(5000 - 1);
    expect(updater.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(updater.calls).toEqual(['check']);

    await vi.advanceTimersByTimeAsync(TEN_MINUTES - 1);
    expect(updater.calls).toEqual(['check']);
    await vi.advanceTimersByTimeAsync(1);
    expect(updater.calls).toEqual(['check', 'check']);
  });

  it('installs an offered release 2000 ms later, then offers a restart that acts once', async () => {
    const updater = new FakeUpdater();
    updater.checkAnswer = async () => updateOffer('2.5.3');
    startNotifier(new FakePlatform({ updater }));

    await vi.advanceTimersByTimeAsync(5000 + 2000 - 1);
    expect(updater.calls).toEqual(['check']);
    expect(snackBar()).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(updater.calls).toEqual(['check', 'install 2.5.3']);

    // The snackbar loads on first use. No time limit: the notice waits for the user.
    await vi.waitFor(() => expect(snackBar()?.textContent).toContain(NOTICE));
    await vi.advanceTimersByTimeAsync(TEN_MINUTES * 6);
    expect(snackBar()?.textContent).toContain(NOTICE);
    expect(restartButton()?.textContent?.trim()).toBe('AKTUALISIEREN');

    const button = restartButton()!;
    button.click();
    button.click();
    await vi.advanceTimersByTimeAsync(0);
    expect(updater.calls).toEqual(['check', 'install 2.5.3', 'restart']);
  });

  it('offers a release that was handed over before instead of installing it, and "INSTALLIEREN" installs it', async () => {
    const updater = new FakeUpdater();
    updater.checkAnswer = async () => updateOffer('2.5.3', true);
    startNotifier(new FakePlatform({ updater }));

    await vi.advanceTimersByTimeAsync(5000 + 2000 + TEN_MINUTES * 3);
    expect(updater.calls).toEqual(['check']);
    // The snackbar loads on first use.
    await vi.waitFor(() => expect(snackBar()?.textContent).toContain('Tarnwell Orvane 2.5.3 ist noch nicht installiert.'));
    expect(restartButton()?.textContent?.trim()).toBe('INSTALLIEREN');

    restartButton()!.click();
    await vi.advanceTimersByTimeAsync(0);
    expect(updater.calls).toEqual(['check', 'install 2.5.3']);
    // Where the program keeps running with it, the restart is offered as after any update.
    await vi.waitFor(() => expect(snackBar()?.textContent).toContain(NOTICE));
  });

  it.each([
    ['check', (updater: FakeUpdater) => (updater.checkAnswer = () => Promise.reject('endpoint unreachable')), ['check']],
    [
      'installation',
      (updater: FakeUpdater) => {
        updater.checkAnswer = async () => updateOffer('2.5.3');
        updater.installAnswer = () => Promise.reject('signature mismatch');
      },
      ['check', 'install 2.5.3'],
    ],
  ])('after a failed %s shows nothing and checks no more', async (_, fail, calls) => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const updater = new FakeUpdater();
    fail(updater);
    startNotifier(new FakePlatform({ updater }));

    await vi.advanceTimersByTimeAsync(5000 + 2000 + TEN_MINUTES * 3);

    expect(updater.calls).toEqual(calls);
    expect(snackBar()).toBeNull();
    expect(consoleError).toHaveBeenCalledTimes(1);
  });
});
