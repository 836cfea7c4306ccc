import { inject, Injector, Signal } from '@angular/core';
import { CanDeactivateFn } from '@angular/router';

/** A screen that can hold input the user has not sent yet, which leaving it would lose. */
export interface HoldsUnsentInput {
  /** True while the screen holds input that was not sent. */
  readonly hasUnsentInput: Signal<boolean>;
}

/**
 * Lets a screen go only once the user agrees to lose what it holds unsent. Every way out of a
 * screen is a navigation (a link from outside, the drawer, the organisation switcher), so this
 * one question covers them all. The dialog's code loads only when there is something to ask.
 */
export const unsentInputGuard: CanDeactivateFn<Partial<HoldsUnsentInput> | null> = async (screen) => {
  if (!screen?.hasUnsentInput?.()) return true;
  const injector = inject(Injector);
  const { DiscardConfirmation } = await import('./discard-confirmation.service');
  return injector.get(DiscardConfirmation).mayDiscard();
};
