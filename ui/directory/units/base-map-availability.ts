import { DestroyRef, inject, Injectable, signal } from '@angular/core';

import { buildSettings } from '../../core/build-settings';

/** How long the map waits between two checks whether the tile service answers again. */
export const TILE_SERVICE_RETRY_MS = 5000;

/** A small resource of the tile service that answers only while the service works. */
const probeUrl = `${buildSettings.tileServiceUrl}/tiles/osm/0/0/0`;

/**
 * Whether the base map can be drawn. The map reports a failed style resource (tile, glyphs,
 * sprite); from then on the units are shown on a plain background, and the tile service is
 * asked again every few seconds until it answers, when the base map returns by itself.
 * Provided by the map component, so that its checks end with the map.
 */
@Injectable()
export class BaseMapAvailability {
  private readonly availableState = signal(true);
  private retry: ReturnType<typeof setTimeout> | undefined;
  private ended = false;

  readonly available = this.availableState.asReadonly();

  constructor() {
    inject(DestroyRef).onDestroy(() => {
      this.ended = true;
      clearTimeout(this.retry);
    });
  }

  /** A resource of the base map failed to load. */
  reportFailure(): void {
    if (!this.availableState()) return;
    this.availableState.set(false);
    this.scheduleCheck();
  }

  private scheduleCheck(): void {
    if (this.ended) return;
    this.retry = setTimeout(() => void this.check(), TILE_SERVICE_RETRY_MS);
  }

  private async check(): Promise<void> {
    if (await tileServiceAnswers()) {
      if (!this.ended) this.availableState.set(true);
    } else {
      this.scheduleCheck();
    }
  }
}

async function tileServiceAnswers(): Promise<boolean> {
  try {
    const answer = await fetch(probeUrl, { cache: 'no-store' });
    return answer.ok;
  } catch {
    return false;
  }
}
