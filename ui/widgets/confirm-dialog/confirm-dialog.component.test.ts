import { TestBed } from '@angular/core/testing';
import { MAT_DIALOG_DATA, MatDialogRef } from '@angular/material/dialog';

import { ConfirmDialogComponent, ConfirmDialogData } from './confirm-dialog.component';

function dialog() {
  let answer: () => void = () => undefined;
  const confirmed = vi.fn(() => new Promise<void>((resolve) => (answer = resolve)));
  const dialogRef = { close: vi.fn(), disableClose: false };
  TestBed.configureTestingModule({
    providers: [
      { provide: MAT_DIALOG_DATA, useValue: { title: 'Probealarm', confirmed } satisfies ConfirmDialogData },
      { provide: MatDialogRef, useValue: dialogRef },
    ],
  });
  const fixture = TestBed.createComponent(ConfirmDialogComponent);
  fixture.detectChanges();
  const element = fixture.nativeElement as HTMLElement;
  const button = (text: string) => [...element.querySelectorAll('button')].find((b) => b.textContent?.includes(text))!;
  const settled = async () => {
    await fixture.whenStable();
    fixture.detectChanges();
  };
  return { confirmed, dialogRef, button, settled, answer: () => answer() };
}

describe('the confirmation of a quick action', () => {
  it('sets the alarm off once, however often "Bestätigen" is pressed, and closes when the answer is in', async () => {
    const { confirmed, dialogRef, button, settled, answer } = dialog();

    button('Bestätigen').click();
    button('Bestätigen').click();
    await settled();
    button('Bestätigen').click();
    await settled();
    const confirm = button('Bestätigen');
    expect({
      sent: confirmed.mock.calls.length,
      closed: dialogRef.close.mock.calls.length,
      ariaDisabled: confirm.getAttribute('aria-disabled'),
      focusable: !confirm.disabled,
      progress: confirm.querySelector('app-sending-indicator mat-progress-spinner') !== null,
      cancelDisabled: button('Abbrechen').disabled,
      dismissable: !dialogRef.disableClose,
    }).toEqual({ sent: 1, closed: 0, ariaDisabled: 'true', focusable: true, progress: true, cancelDisabled: true, dismissable: false });

    answer();
    await vi.waitFor(() => expect(dialogRef.close).toHaveBeenCalledExactlyOnceWith(true));
  });

  it('"Abbrechen" closes with false and sets nothing off', () => {
    const { confirmed, dialogRef, button } = dialog();
    button('Abbrechen').click();
    expect(dialogRef.close).toHaveBeenCalledExactlyOnceWith(false);
    expect(confirmed).not.toHaveBeenCalled();
  });
});
