import { DestroyRef, inject, Injectable } from '@angular/core';
import { take } from 'rxjs';

import { PLATFORM, ProgramUpdater, UpdateOffer } from '../shell/platform';
import { LazySnackBar } from '../snack-bar/lazy-snack-bar';

/** Shortly after start, so that the first check does not compete with the first screen. */
const FIRST_CHECK_DELAY_MS = 5000;
const NEXT_CHECK_DELAY_MS = 600_000;
const INSTALL_DELAY_MS = 2000;

/**
 * Keeps the desktop program current without asking: checks the update endpoint shortly after
 * start and then every ten minutes, installs an offered release, and offers a restart once
 * the program keeps running with it installed. A release that was handed to the package
 * installer before without being installed is offered instead of installed. A failed check or
 * installation ends the checks until the program starts again.
 */
@Injectable({ providedIn: 'root' })
export class UpdateNotifierService {
  private readonly platform = inject(PLATFORM);
  private readonly snackBar = inject(LazySnackBar);
  private started = false;
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor() {
    // A pending wait never resolves once the page's services are gone, which ends the cycle.
    inject(DestroyRef).onDestroy(() => clearTimeout(this.timer));
  }

  /** Starts the checks, once; only the program on a desktop system updates itself. */
  init(): void {
    const updater = this.platform.updater;
    if (this.started || updater === null || this.platform.osKind !== 'desktop') return;
    this.started = true;
    void this.keepCurrent(updater);
  }

  /** One cycle at a time: the next check is only planned after a check that found nothing. */
  private async keepCurrent(updater: ProgramUpdater): Promise<void> {
    try {
      await this.wait(FIRST_CHECK_DELAY_MS);
      let offer = await updater.check();
      while (offer === null) {
        await this.wait(NEXT_CHECK_DELAY_MS);
        offer = await updater.check();
      }
      await this.wait(INSTALL_DELAY_MS);
      if (offer.handedOver) {
        await this.offerInstallation(updater, offer);
        return;
      }
      await this.install(updater, offer);
    } catch (error) {
      console.error('Failed to update the program:', error);
    }
  }

  private async install(updater: ProgramUpdater, offer: UpdateOffer): Promise<void> {
    await updater.downloadAndInstall(offer);
    await this.offerRestart(updater);
  }

  /** The user cancelled this release's installation, or it failed: installing it again is the user's call. */
  private async offerInstallation(updater: ProgramUpdater, offer: UpdateOffer): Promise<void> {
    const notice = await this.snackBar.open(`Tarnwell Orvane ${offer.version} ist noch nicht installiert.`, 'INSTALLIEREN');
    notice
      ?.onAction()
      .pipe(take(1))
      .subscribe(() => {
        this.install(updater, offer).catch((error: unknown) => console.error('Failed to update the program:', error));
      });
  }

  /** The release is installed and the old program still runs: a restart brings the new one. */
  private async offerRestart(updater: ProgramUpdater): Promise<void> {
    const notice = await this.snackBar.open('Tarnwell Orvane hat ein Update erhalten.', 'AKTUALISIEREN');
    notice
      ?.onAction()
      .pipe(take(1))
      .subscribe(() => {
        updater.restart().catch((error: unknown) => console.error('Failed to restart the program:', error));
      });
  }

  private wait(ms: number): Promise<void> {
    return new Promise((resolve) => (this.timer = setTimeout(resolve, ms)));
  }
}
