import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { MatDialog } from '@angular/material/dialog';
import { MatSnackBar } from '@angular/material/snack-bar';
import { By } from '@angular/platform-browser';
import { provideRouter, ROUTER_OUTLET_DATA } from '@angular/router';
import { provideTanStackQuery, QueryClient } from '@tanstack/angular-query-experimental';
import { of } from 'rxjs';

import { UserService } from '../../core/user/user.service';
import { formatDisplayName } from '../../core/user/user';
import { EventService } from '../../service-api/event.service';
import { Journal, NewJournalEntry } from '../journal-records';
import { JournalService } from '../journal.service';
import { JournalEntryFormComponent } from '../journal-entry-form/journal-entry-form.component';
import { actionFailureMessages } from './action-failure';
import { JournalEventComponent } from './journal-event.component';

const me = 1;
const other = 20;
const journalWithHolder = (userId: number): Journal => ({ id: 9, closed: false, locked: { userId }, entryList: { entries: [] } });
const entry: NewJournalEntry = { journalId: 9, categoryId: 1, text: 'Lage', location: '', attachment: '', customTime: '2025-12-15T08:00:00.000Z' };

interface Setup {
  /** Who holds the lock at the service, read anew by every journal read. */
  holder: number;
  /** The answer the take-over dialog closes with. */
  answer?: boolean;
  lockFails?: boolean;
  unlockFails?: boolean;
  entryFails?: boolean;
  holderReadFails?: boolean;
}

function screen(setup: Setup, eventID = '4') {
  const service = {
    holder: setup.holder,
    /** Whether the journal reads fail from now on. */
    readFails: false,
    getJournalsForEvent: vi.fn(async () => {
      if (service.readFails) throw new Error('502');
      return journalWithHolder(service.holder);
    }),
    lock: vi.fn(async () => {
      if (setup.lockFails) throw new Error('409');
    }),
    unlock: vi.fn(async () => {
      if (setup.unlockFails) throw new Error('409');
    }),
    getCategories: vi.fn(async () => ({ categories: [{ id: 1, name: 'Lage' }] })),
    createEntry: vi.fn(async () => {
      if (setup.entryFails) throw new Error('503');
    }),
  };
  const dialog = { open: vi.fn(() => ({ afterClosed: () => of(setup.answer) })) };
  const snackBar = { open: vi.fn() };
  const getSpecificUser = vi.fn(async () => {
    if (setup.holderReadFails) throw new Error('404');
    return { id: other, name: '', surname: '', email: 'markus@example.org' };
  });
  TestBed.configureTestingModule({
    providers: [
      provideRouter([]),
      provideTanStackQuery(new QueryClient()),
      { provide: ROUTER_OUTLET_DATA, useValue: signal({ currentOrgaId: 3 }) },
      { provide: JournalService, useValue: service },
      { provide: EventService, useValue: { getEvent: async () => ({ id: 4, name: 'Brand', startDate: '' }) } },
      { provide: UserService, useValue: { loggedInUser: signal({ id: me }), getSpecificUser, formatDisplayName } },
      { provide: MatDialog, useValue: dialog },
      { provide: MatSnackBar, useValue: snackBar },
    ],
  });
  const fixture = TestBed.createComponent(JournalEventComponent);
  fixture.componentRef.setInput('eventID', eventID);
  return { fixture, component: fixture.componentInstance, service, dialog, snackBar, getSpecificUser };
}

/** Waits until the screen has read its journal, opens the entry form and types `text` into it. */
async function withEntryTyped(view: ReturnType<typeof screen>, text: string) {
  const { fixture, component } = view;
  const element = fixture.nativeElement as HTMLElement;
  const settled = async () => {
    await fixture.whenStable();
    fixture.detectChanges();
  };
  await vi.waitFor(async () => {
    await settled();
    expect(component.journalsQuery.isSuccess() && component.eventsQuery.isSuccess()).toBe(true);
  });
  component.showForm.set(true);
  await vi.waitFor(async () => {
    await settled();
    expect(element.querySelector('journal-entry-form form')).not.toBeNull();
  });
  const form: JournalEntryFormComponent = fixture.debugElement.query(By.directive(JournalEntryFormComponent)).componentInstance;
  form.entryForm.patchValue({ category: 1, text });
  await settled();
  return { element, settled };
}

describe('the journal lock', () => {
  beforeEach(() => void vi.spyOn(console, 'error').mockImplementation(() => undefined));
  afterEach(() => vi.restoreAllMocks());

  it.each([
    { case: 'a free lock is taken without asking', holder: 0, answer: undefined, asked: false, locked: true },
    { case: 'my own lock is asked for again without asking', holder: me, answer: undefined, asked: false, locked: true },
    { case: 'another holder’s lock, cancelled, is left alone', holder: other, answer: false, asked: true, locked: false },
    { case: 'another holder’s lock, dialog dismissed, is left alone', holder: other, answer: undefined, asked: true, locked: false },
    { case: 'another holder’s lock, confirmed, is taken over', holder: other, answer: true, asked: true, locked: true },
  ])('$case', async ({ holder, answer, asked, locked }) => {
    const { component, service, dialog } = screen({ holder, answer });
    await component.iconLock(9);
    expect(dialog.open).toHaveBeenCalledTimes(asked ? 1 : 0);
    expect(service.lock.mock.calls).toEqual(locked ? [[9]] : []);
  });

  it.each([
    { case: 'taking a free lock', holder: 0, answer: undefined, press: 'iconLock', send: 'lock', dialogs: 0 },
    { case: 'taking over another holder’s lock', holder: other, answer: true, press: 'iconLock', send: 'lock', dialogs: 1 },
    { case: 'the add button taking over another holder’s lock', holder: other, answer: true, press: 'entryFormButton', send: 'lock', dialogs: 1 },
    { case: 'releasing my lock', holder: me, answer: undefined, press: 'unlock', send: 'unlock', dialogs: 0 },
  ] as const)('asks once and sends once for presses until the answer is in: $case', async ({ holder, answer, press, send, dialogs }) => {
    const { component, service, dialog } = screen({ holder, answer });
    let answered: () => void = () => undefined;
    service[send].mockImplementation(() => new Promise<void>((resolve) => (answered = resolve)));
    const first = component[press](9);
    await vi.waitFor(() => expect(service[send]).toHaveBeenCalledOnce());
    await Promise.all([component[press](9), component.iconLock(9), component.entryFormButton(), component.unlock(9)]);
    answered();
    await first;
    expect({
      sent: service[send].mock.calls.length,
      otherSent: service[send === 'lock' ? 'unlock' : 'lock'].mock.calls.length,
      dialogs: dialog.open.mock.calls.length,
    }).toEqual({ sent: 1, otherSent: 0, dialogs });
    // Once the answer is in, a press works again.
    service[send].mockResolvedValue(undefined);
    await component[press](9);
    expect(service[send]).toHaveBeenCalledTimes(2);
  });

  it('names the holder in the dialog, by e-mail when the name is empty', async () => {
    const { component, dialog, getSpecificUser } = screen({ holder: other, answer: false });
    await component.iconLock(9);
    expect(getSpecificUser).toHaveBeenCalledExactlyOnceWith(other, 3);
    expect(dialog.open).toHaveBeenCalledWith(expect.anything(), {
      data: { eventName: '', userWhoLocked: 'markus@example.org' },
    });
  });

  it('opens no dialog and takes nothing when the holder cannot be read', async () => {
    const { component, service, dialog } = screen({ holder: other, answer: true, holderReadFails: true });
    await component.iconLock(9);
    expect(dialog.open).not.toHaveBeenCalled();
    expect(service.lock).not.toHaveBeenCalled();
  });

  it.each([
    { case: 'still mine', nowHeldBy: me, released: true },
    { case: 'taken by another participant since the last read', nowHeldBy: other, released: false },
  ])('a release decides on a fresh read: $case', async ({ nowHeldBy, released }) => {
    const { fixture, component, service } = screen({ holder: me });
    fixture.detectChanges();
    await vi.waitFor(() => expect(component.isNotLockedByAnyoneOrLockedByMe()).toBe(true));
    service.holder = nowHeldBy;
    await component.unlock(9);
    expect(service.unlock.mock.calls).toEqual(released ? [[9]] : []);
  });
});

describe('writing an entry', () => {
  beforeEach(() => void vi.spyOn(console, 'error').mockImplementation(() => undefined));
  afterEach(() => vi.restoreAllMocks());

  it.each([
    { case: 'my lock: sent, form closed', holder: me, answer: undefined, lockFails: false, entryFails: false, sent: true, formOpen: false },
    { case: 'free lock: sent, form closed', holder: 0, answer: undefined, lockFails: false, entryFails: false, sent: true, formOpen: false },
    { case: 'taken over: sent after the lock', holder: other, answer: true, lockFails: false, entryFails: false, sent: true, formOpen: false },
    { case: 'take-over declined: nothing sent', holder: other, answer: false, lockFails: false, entryFails: false, sent: false, formOpen: true },
    { case: 'take-over refused by the service: nothing sent', holder: other, answer: true, lockFails: true, entryFails: false, sent: false, formOpen: true },
    { case: 'entry refused: form kept', holder: me, answer: undefined, lockFails: false, entryFails: true, sent: true, formOpen: true },
  ])('$case', async ({ holder, answer, lockFails, entryFails, sent, formOpen }) => {
    const { component, service, snackBar } = screen({ holder, answer, lockFails, entryFails });
    component.showForm.set(true);
    await component.saveForm(entry);
    expect(service.createEntry.mock.calls).toEqual(sent ? [[entry]] : []);
    if (answer === true) expect(service.lock.mock.invocationCallOrder[0]).toBeLessThan(service.createEntry.mock.invocationCallOrder[0] ?? Infinity);
    expect(component.showForm()).toBe(formOpen);
    const told = [
      ...(lockFails ? [[actionFailureMessages.lock, 'OK', { duration: 3000 }]] : []),
      ...(entryFails ? [['Fehler beim Erstellen des Eintrags', 'OK', { duration: 3000 }]] : []),
    ];
    expect(snackBar.open.mock.calls).toEqual(told);
  });

  it.each([
    { case: 'my lock opens the form', holder: me, answer: undefined, formOpen: true, locked: false },
    { case: 'another holder, confirmed: lock sent and form open', holder: other, answer: true, formOpen: true, locked: true },
    { case: 'another holder, declined: nothing', holder: other, answer: false, formOpen: false, locked: false },
  ])('the add button: $case', async ({ holder, answer, formOpen, locked }) => {
    const { component, service } = screen({ holder, answer });
    await component.entryFormButton();
    expect(component.showForm()).toBe(formOpen);
    expect(service.lock.mock.calls).toEqual(locked ? [[9]] : []);
  });
});

describe('a press that fails before its outcome', () => {
  beforeEach(() => void vi.spyOn(console, 'error').mockImplementation(() => undefined));
  afterEach(() => vi.restoreAllMocks());

  const readFailure = 'Das Journal konnte nicht gelesen werden. Bitte erneut versuchen.';
  it.each([
    { case: 'the add button, journal unreadable', action: 'open', holder: me, readFails: true, told: readFailure },
    { case: 'saving, journal unreadable', action: 'save', holder: me, readFails: true, told: readFailure },
    { case: 'taking the lock, journal unreadable', action: 'lock', holder: 0, readFails: true, told: readFailure },
    { case: 'releasing the lock, journal unreadable', action: 'unlock', holder: me, readFails: true, told: readFailure },
    { case: 'taking the lock, refused', action: 'lock', holder: 0, lockFails: true, told: 'Der Schreibzugriff konnte nicht erlangt werden.' },
    {
      case: 'taking the lock over, holder unreadable',
      action: 'lock',
      holder: other,
      holderReadFails: true,
      told: 'Der Inhaber des Schreibzugriffs konnte nicht gelesen werden.',
    },
    { case: 'releasing the lock, refused', action: 'unlock', holder: me, unlockFails: true, told: 'Der Schreibzugriff konnte nicht freigegeben werden.' },
  ])('$case: says so', async ({ action, holder, readFails = false, told, ...failures }) => {
    const { component, service, snackBar } = screen({ holder, answer: true, ...failures });
    service.readFails = readFails;
    const formWasOpen = action === 'save';
    component.showForm.set(formWasOpen);
    const press = { open: () => component.entryFormButton(), save: () => component.saveForm(entry), lock: () => component.iconLock(9), unlock: () => component.unlock(9) };
    await press[action as keyof typeof press]();
    expect(snackBar.open.mock.calls).toEqual([[told, 'OK', { duration: 3000 }]]);
    expect(component.showForm()).toBe(formWasOpen);
    expect(service.createEntry).not.toHaveBeenCalled();
    if (readFails) expect([service.lock.mock.calls, service.unlock.mock.calls]).toEqual([[], []]);
  });

  it('keeps the typed entry through an unreadable journal, and saves it once the journal reads again', async () => {
    const view = screen({ holder: me });
    const { component, service, snackBar } = view;
    const { element, settled } = await withEntryTyped(view, 'Lage unverändert');

    service.readFails = true;
    await component.saveForm(entry);
    await settled();
    expect(snackBar.open).toHaveBeenCalledExactlyOnceWith(readFailure, 'OK', { duration: 3000 });
    expect(element.querySelector<HTMLTextAreaElement>('journal-entry-form textarea')?.value).toBe('Lage unverändert');
    expect(service.createEntry).not.toHaveBeenCalled();

    service.readFails = false;
    await component.saveForm(entry);
    expect(service.createEntry).toHaveBeenCalledExactlyOnceWith(entry);
  });
});

describe('saving an entry on its way', () => {
  beforeEach(() => void vi.spyOn(console, 'error').mockImplementation(() => undefined));
  afterEach(() => vi.restoreAllMocks());

  it.each([
    { answer: 'accepted', fails: false, formOpenAfter: false },
    { answer: 'refused', fails: true, formOpenAfter: true },
  ])('sends one entry for any number of saves until the answer is in ($answer)', async ({ fails, formOpenAfter }) => {
    const view = screen({ holder: me });
    const { component, service } = view;
    let answer: () => void = () => undefined;
    service.createEntry.mockImplementation(
      () => new Promise<void>((resolve, reject) => (answer = () => (fails ? reject(new Error('503')) : resolve()))),
    );
    const { element, settled } = await withEntryTyped(view, 'Lage');
    const button = (text: string) => [...element.querySelectorAll('journal-entry-form button')].find((b) => b.textContent?.includes(text)) as HTMLButtonElement;

    // A double click, then Enter in a field (the form's own submit) while the first is on its way.
    button('SPEICHERN').click();
    button('SPEICHERN').click();
    await vi.waitFor(() => expect(service.createEntry).toHaveBeenCalledOnce());
    await settled();
    element.querySelector('journal-entry-form form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
    button('SPEICHERN').click();
    await settled();
    expect({
      sent: service.createEntry.mock.calls.length,
      ariaDisabled: button('SPEICHERN').getAttribute('aria-disabled'),
      focusable: !button('SPEICHERN').disabled,
      progress: button('SPEICHERN').querySelector('app-sending-indicator mat-progress-spinner') !== null,
      cancelDisabled: button('ABBRECHEN').disabled,
    }).toEqual({ sent: 1, ariaDisabled: 'true', focusable: true, progress: true, cancelDisabled: true });

    answer();
    await vi.waitFor(() => expect(component.saving.running()).toBe(false));
    await settled();
    expect(component.showForm()).toBe(formOpenAfter);
    if (formOpenAfter) {
      expect([button('SPEICHERN').disabled, button('SPEICHERN').getAttribute('aria-disabled'), button('ABBRECHEN').disabled]).toEqual([false, null, false]);
    }
  });
});

describe('unsent input', () => {
  afterEach(() => vi.restoreAllMocks());

  it('is held only while the open form was changed, and no more once the entry is sent', async () => {
    const { fixture, component } = screen({ holder: me });
    const held = async () => {
      fixture.detectChanges();
      await fixture.whenStable();
      return component.hasUnsentInput();
    };
    await vi.waitFor(async () => {
      await fixture.whenStable();
      expect(component.journalsQuery.isSuccess() && component.eventsQuery.isSuccess()).toBe(true);
    });
    expect(await held()).toBe(false);
    component.showForm.set(true);
    expect(await held()).toBe(false);

    const form: JournalEntryFormComponent = fixture.debugElement.query(By.directive(JournalEntryFormComponent)).componentInstance;
    form.entryForm.controls.text.setValue('Lage unverändert');
    form.entryForm.controls.text.markAsDirty();
    expect(await held()).toBe(true);

    await component.saveForm(entry);
    expect(await held()).toBe(false);
  });
});

describe('the event id from the route', () => {
  it.each(['abc', '0', ''])('"%s" reads nothing and keeps the loading bar', async (eventID) => {
    const { fixture, component, service } = screen({ holder: 0 }, eventID);
    fixture.detectChanges();
    await fixture.whenStable();
    expect(service.getJournalsForEvent).not.toHaveBeenCalled();
    expect((fixture.nativeElement as HTMLElement).querySelector('mat-progress-bar')).not.toBeNull();
    expect(component.journalsQuery.isPending()).toBe(true);
  });

  it('a number reads the journal of that event', async () => {
    const { fixture, service } = screen({ holder: 0 }, '4');
    fixture.detectChanges();
    await vi.waitFor(() => expect(service.getJournalsForEvent).toHaveBeenCalledWith(4));
  });
});
