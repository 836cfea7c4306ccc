import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideNoopAnimations } from '@angular/platform-browser/animations';
import { provideRouter, Router } from '@angular/router';
import { RouterTestingHarness } from '@angular/router/testing';

import { DiscardConfirmation } from './discard-confirmation.service';
import { HoldsUnsentInput, unsentInputGuard } from './unsent-input';

@Component({ selector: 'app-form-screen', template: '<p>Formular</p>' })
class FormScreen implements HoldsUnsentInput {
  static unsent = false;
  readonly hasUnsentInput = signal(FormScreen.unsent);
}

@Component({ selector: 'app-other-screen', template: '<p>Anderer Bildschirm</p>' })
class OtherScreen {}

async function onFormScreen(unsent: boolean) {
  FormScreen.unsent = unsent;
  TestBed.configureTestingModule({
    providers: [
      provideNoopAnimations(),
      provideRouter([
        { path: 'form', component: FormScreen, canDeactivate: [unsentInputGuard] },
        { path: 'other', component: OtherScreen },
      ]),
    ],
  });
  const harness = await RouterTestingHarness.create('/form');
  return { harness, router: TestBed.inject(Router) };
}

const dialogs = () => [...document.querySelectorAll<HTMLElement>('mat-dialog-container')];
/** The question and its buttons, as the user reads them. */
const dialogContent = () => {
  const [dialog] = dialogs();
  const text = (element: Element | null | undefined) => element?.textContent?.trim();
  return dialog && { title: text(dialog.querySelector('[mat-dialog-title]')), buttons: [...dialog.querySelectorAll('button')].map(text) };
};
const button = (label: string) => [...dialogs()[0].querySelectorAll('button')].find((b) => b.textContent?.trim() === label)!;

/** The ways a user can answer the question. */
const answers: Record<string, () => void> = {
  Verwerfen: () => button('Verwerfen').click(),
  Abbrechen: () => button('Abbrechen').click(),
  Escape: () => document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', keyCode: 27, bubbles: true })),
  'a click beside the dialog': () => document.querySelector<HTMLElement>('.cdk-overlay-backdrop')!.click(),
};

// Without layout nothing counts as focusable, and the dialog says so about its first button.
beforeEach(() => vi.spyOn(console, 'warn').mockImplementation(() => undefined));
afterEach(() => {
  document.querySelector('.cdk-overlay-container')?.remove();
  vi.restoreAllMocks();
});

describe('leaving a screen that may hold unsent input', () => {
  it.each([
    // [case, the screen holds unsent input, the answer (none: no question), the screen is left]
    ['nothing unsent: leaves without a question', false, null, true],
    ['unsent input, "Verwerfen": leaves', true, 'Verwerfen', true],
    ['unsent input, "Abbrechen": stays', true, 'Abbrechen', false],
    ['unsent input, Escape: stays', true, 'Escape', false],
    ['unsent input, a click beside the dialog: stays', true, 'a click beside the dialog', false],
  ] as const)('%s', async (_, unsent, answer, leaves) => {
    const { router } = await onFormScreen(unsent);
    const left = router.navigateByUrl('/other');
    if (answer !== null) {
      await vi.waitFor(() => {
        expect(dialogContent()).toEqual({ title: 'Ungesendete Eingaben verwerfen?', buttons: ['Abbrechen', 'Verwerfen'] });
        expect(dialogs()[0].getAttribute('role')).toBe('alertdialog');
      });
      answers[answer]();
    }
    expect(await left).toBe(leaves);
    expect(router.url).toBe(leaves ? '/other' : '/form');
    await vi.waitFor(() => expect(dialogs()).toHaveLength(0));
  });

  it('a second way out while the question is open asks once, and the answer goes to the newest', async () => {
    const asked = vi.spyOn(DiscardConfirmation.prototype, 'mayDiscard');
    const { router } = await onFormScreen(true);
    const first = router.navigateByUrl('/other?by=link');
    await vi.waitFor(() => expect(dialogs()).toHaveLength(1));
    const second = router.navigateByUrl('/other?by=drawer');
    await vi.waitFor(() => expect(asked).toHaveBeenCalledTimes(2));
    expect(dialogs()).toHaveLength(1);
    button('Verwerfen').click();
    expect(await first).toBe(false);
    expect(await second).toBe(true);
    expect(router.url).toBe('/other?by=drawer');
  });

  it('lets a route go whose screen says nothing about unsent input', async () => {
    expect(await TestBed.runInInjectionContext(() => unsentInputGuard(null, null!, null!, null!))).toBe(true);
  });
});
