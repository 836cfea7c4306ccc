import { inject, Signal } from '@angular/core';
import { ROUTER_OUTLET_DATA } from '@angular/router';

/** What the signed-in frame hands every screen through its router outlet. */
export interface FrameOutletData {
  /** The organisation the screen works in; null when the address names none. */
  currentOrgaId: number | null;
}

/** For a screen of the frame: the frame's outlet data, a new record whenever it changes. */
export function injectFrameOutletData(): Signal<FrameOutletData> {
  return inject(ROUTER_OUTLET_DATA) as Signal<FrameOutletData>;
}
