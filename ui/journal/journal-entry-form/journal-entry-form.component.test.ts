import { Component, signal } from '@angular/core';
import { ComponentFixture, TestBed } from '@angular/core/testing';
import { MatSnackBar } from '@angular/material/snack-bar';
import { ROUTER_OUTLET_DATA } from '@angular/router';
import { provideTanStackQuery, QueryClient } from '@tanstack/angular-query-experimental';

import { JournalCategoryList, NewJournalEntry } from '../journal-records';
import { JournalService } from '../journal.service';
import { JournalEntryFormComponent } from './journal-entry-form.component';

@Component({
  imports: [JournalEntryFormComponent],
  template: `<journal-entry-form [journalID]="9" eventName="Brand Scheune" (submit)="received.push($event)" />`,
})
class FormHostComponent {
  readonly received: unknown[] = [];
}

async function openForm(categories: () => Promise<JournalCategoryList>) {
  const open = vi.fn();
  const getCategories = vi.fn(categories);
  TestBed.configureTestingModule({
    providers: [
      provideTanStackQuery(new QueryClient({ defaultOptions: { queries: { retry: false } } })),
      { provide: ROUTER_OUTLET_DATA, useValue: signal({ currentOrgaId: 12 }) },
      { provide: JournalService, useValue: { getCategories } },
      { provide: MatSnackBar, useValue: { open } },
    ],
  });
  const fixture: ComponentFixture<JournalEntryFormComponent> = TestBed.createComponent(JournalEntryFormComponent);
  fixture.componentRef.setInput('journalID', 9);
  fixture.componentRef.setInput('eventName', 'Brand Scheune');
  const submitted: NewJournalEntry[] = [];
  fixture.componentInstance.submit.subscribe((entry) => submitted.push(entry));
  await fixture.whenStable();
  return { fixture, form: fixture.componentInstance, element: fixture.nativeElement as HTMLElement, open, getCategories, submitted };
}

const categories = { categories: [{ id: 0, name: 'System' }, { id: 2, name: 'Lage' }] };

describe('the entry form', () => {
  afterEach(() => vi.unstubAllEnvs());

  it('reads the categories of the organisation, kept under the journal', async () => {
    const { getCategories, element } = await openForm(async () => categories);
    expect(getCategories).toHaveBeenCalledExactlyOnceWith(12);
    expect(element.textContent).toContain('Eintrag hinzufügen');
    expect(element.textContent).toContain('Brand Scheune');
  });

  it('shows the error card and no fields when the categories cannot be read', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { fixture, element } = await openForm(() => Promise.reject(new Error('down')));
    await vi.waitFor(() => {
      fixture.detectChanges();
      expect(element.textContent).toContain('Fehler beim Laden der Einträge');
    });
    expect(element.querySelector('form')).toBeNull();
  });

  it('sends the typed values untrimmed, empty place and reference as empty texts, and the local date and time as UTC', async () => {
    vi.stubEnv('TZ', 'Europe/Berlin');
    const { form, submitted, open } = await openForm(async () => categories);
    form.entryForm.setValue({
      category: 2,
      date: new Date(2026, 2, 1, 15, 0),
      time: new Date(2026, 5, 9, 0, 30),
      text: '  Lage erkundet\nzweite Zeile ',
      location: '',
      attachment: '',
    });
    form.onSubmit();
    expect(submitted).toEqual([
      {
        journalId: 9,
        categoryId: 2,
        text: '  Lage erkundet\nzweite Zeile ',
        location: '',
        attachment: '',
        customTime: '2026-02-28T23:30:00.000Z',
      },
    ]);
    expect(open).not.toHaveBeenCalled();
  });

  it.each([
    ['no category', { category: null }],
    ['no text', { text: '' }],
    ['no date', { date: null }],
    ['no time', { time: null }],
  ])('with %s emits nothing and asks for the missing fields', async (_case, missing) => {
    const { form, submitted, open } = await openForm(async () => categories);
    form.entryForm.patchValue({ category: 2, text: 'Lage', ...missing });
    form.onSubmit();
    expect(submitted).toEqual([]);
    expect(open).toHaveBeenCalledExactlyOnceWith('Bitte füllen Sie alle benötigten Felder aus', 'SCHLIESSEN', { duration: 3000 });
  });

  it('starts at the current day and minute', async () => {
    const before = Date.now();
    const { form } = await openForm(async () => categories);
    const { date, time } = form.entryForm.getRawValue();
    expect(Math.abs(date!.getTime() - before)).toBeLessThan(60_000);
    expect(time!.getSeconds()).toBe(0);
    expect(Math.abs(time!.getTime() - before)).toBeLessThanOrEqual(30_000 + 1000);
  });

  it('hands its parent one entry when its form is submitted, not the native submit event as well', async () => {
    TestBed.configureTestingModule({
      providers: [
        provideTanStackQuery(new QueryClient()),
        { provide: ROUTER_OUTLET_DATA, useValue: signal({ currentOrgaId: 12 }) },
        { provide: JournalService, useValue: { getCategories: async () => categories } },
      ],
    });
    const host = TestBed.createComponent(FormHostComponent);
    const element = host.nativeElement as HTMLElement;
    await vi.waitFor(() => {
      host.detectChanges();
      expect(element.querySelector('form')).not.toBeNull();
    });
    const form = host.debugElement.children[0]!.componentInstance as JournalEntryFormComponent;
    form.entryForm.patchValue({ category: 2, text: 'Lage' });
    element.querySelector('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
    expect(host.componentInstance.received).toEqual([expect.objectContaining({ journalId: 9, categoryId: 2, text: 'Lage' })]);
  });
});
