import { TestBed } from '@angular/core/testing';
import { MatSnackBar } from '@angular/material/snack-bar';

import { LazySnackBar } from './lazy-snack-bar';

const shownText = () => document.querySelector('mat-snack-bar-container')?.textContent ?? '';

describe('LazySnackBar', () => {
  it('loads the snackbar on the first message and shows every message through it', async () => {
    const snackBar = TestBed.inject(LazySnackBar);
    const first = await snackBar.open('Erste Nachricht', 'OK', { duration: 5000 });
    expect(first).not.toBeNull();
    await vi.waitFor(() => expect(shownText()).toContain('Erste Nachricht'));

    const open = vi.spyOn(TestBed.inject(MatSnackBar), 'open');
    await snackBar.open('Zweite Nachricht', 'OK');
    expect(open).toHaveBeenCalledExactlyOnceWith('Zweite Nachricht', 'OK', undefined);
    first!.dismiss();
  });

  it('drops a message whose page has ended before the snackbar loaded', async () => {
    const message = TestBed.inject(LazySnackBar).open('Zu spät', 'OK');
    TestBed.resetTestingModule();
    await expect(message).resolves.toBeNull();
  });
});
