import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { MatDialog } from '@angular/material/dialog';
import { MatSnackBar } from '@angular/material/snack-bar';
import { ROUTER_OUTLET_DATA } from '@angular/router';
import { provideTanStackQuery, QueryClient } from '@tanstack/angular-query-experimental';
import { Subject } from 'rxjs';

import { QuickAction } from '../../core/organization/organization';
import { OrganizationService } from '../../core/organization/organization.service';
import { AlarmApiService } from '../../service-api/alarm-api.service';
import { ConfirmDialogData } from '../../widgets/confirm-dialog/confirm-dialog.component';
import { QuickActionsComponent } from './quick-actions.component';

const probealarm: QuickAction = {
  id: 5,
  name: 'Probealarm',
  icon: 'notifications_active',
  color: '#ffeb3b',
  category: 'default',
  one_click: true,
  resource: 'resource-template',
  resource_id: 40,
  // Another organisation than the screen's (3): the alarm goes out in this one.
  organization_id: 7,
};

function screen(serviceAccepts: boolean) {
  let finish: (accepted: boolean) => void = () => undefined;
  const createAlarm = vi.fn(() => new Promise<boolean>((resolve) => (finish = resolve)));
  const open = vi.fn();
  const closed = new Subject<boolean | undefined>();
  const openDialog = vi.fn<(component: unknown, config: { data: ConfirmDialogData }) => unknown>(() => ({ afterClosed: () => closed }));
  TestBed.configureTestingModule({
    providers: [
      provideTanStackQuery(new QueryClient({ defaultOptions: { queries: { retry: false } } })),
      { provide: ROUTER_OUTLET_DATA, useValue: signal({ currentOrgaId: 3 }) },
      { provide: OrganizationService, useValue: { getQuickActions: async () => [probealarm] } },
      { provide: AlarmApiService, useValue: { createAlarm } },
      { provide: MatSnackBar, useValue: { open } },
      { provide: MatDialog, useValue: { open: openDialog } },
    ],
  });
  const component = TestBed.createComponent(QuickActionsComponent).componentInstance;
  return { component, createAlarm, open, openDialog, closed, answer: () => finish(serviceAccepts) };
}

describe('setting a quick action off', () => {
  beforeEach(() => void vi.spyOn(console, 'error').mockImplementation(() => undefined));
  afterEach(() => vi.restoreAllMocks());

  it.each([
    { resource: 'resource-template', accepted: true },
    { resource: 'shared-resource-template', accepted: true },
    { resource: 'resource-template', accepted: false },
  ])('$resource, answered $accepted, sends the template alarm of its own organisation', async ({ resource, accepted }) => {
    const { component, createAlarm, open, answer } = screen(accepted);
    const outcome = component.triggerQuickAction({ ...probealarm, resource });

    expect(component.triggerQueue().has(5)).toBe(true);
    expect(createAlarm).toHaveBeenCalledExactlyOnceWith({ alarmResourceTemplateID: 40, organizationID: 7 });
    answer();
    expect(await outcome).toBe(accepted);
    expect(component.triggerQueue().has(5)).toBe(false);
    if (accepted) {
      expect(open).toHaveBeenCalledExactlyOnceWith('Probealarm wird alarmiert.', 'Verstanden', { duration: 3000 });
    } else {
      expect(open).toHaveBeenCalledExactlyOnceWith('Probealarm konnte nicht alarmiert werden.', 'Verstanden', {
        duration: 3000,
        panelClass: 'mat-snackbar-error',
      });
    }
  });

  it('asks first, and the confirmation sets the quick action off, the dialog open until the answer is in', async () => {
    const { component, createAlarm, openDialog, closed, answer } = screen(true);
    let done = false;
    const asking = component.openConfirmDialogForQuickAction(probealarm).then(() => (done = true));
    const { data } = openDialog.mock.calls[0][1];
    expect(data.title).toBe('Probealarm');
    expect(createAlarm).not.toHaveBeenCalled();

    const confirming = data.confirmed();
    expect(createAlarm).toHaveBeenCalledOnce();
    answer();
    expect(await confirming).toBe(true);
    await Promise.resolve();
    expect(done).toBe(false);
    closed.next(true);
    closed.complete();
    await asking;
    expect(createAlarm).toHaveBeenCalledOnce();
  });

  it.each(['tag', 'scenario'])('%s sends nothing and counts as not alarmed', async (resource) => {
    const { component, createAlarm, open } = screen(true);
    expect(await component.triggerQuickAction({ ...probealarm, resource })).toBe(false);
    expect(createAlarm).not.toHaveBeenCalled();
    expect(open).toHaveBeenCalledExactlyOnceWith('Probealarm konnte nicht alarmiert werden.', 'Verstanden', expect.anything());
    expect(component.triggerQueue().size).toBe(0);
  });
});

describe('the cards of the quick actions', () => {
  it('draw each colour with the text that reads better on it, and black where the colour cannot be read', async () => {
    const colours = ['#e53935', '#00695C', 'fff59d', '#fff', '', '#zzzzzz'];
    TestBed.configureTestingModule({
      providers: [
        provideTanStackQuery(new QueryClient({ defaultOptions: { queries: { retry: false } } })),
        { provide: ROUTER_OUTLET_DATA, useValue: signal({ currentOrgaId: 3 }) },
        {
          provide: OrganizationService,
          useValue: { getQuickActions: async () => colours.map((color, n) => ({ ...probealarm, id: n + 1, name: `Karte ${n + 1}`, color })) },
        },
        { provide: AlarmApiService, useValue: { createAlarm: vi.fn() } },
      ],
    });
    const fixture = TestBed.createComponent(QuickActionsComponent);
    const cards = () => [...(fixture.nativeElement as HTMLElement).querySelectorAll<HTMLElement>('button.quick-action')];
    await vi.waitFor(async () => {
      await fixture.whenStable();
      expect(cards()).toHaveLength(colours.length);
    });
    expect(cards().map((card) => [card.textContent?.trim(), card.style.backgroundColor, card.style.color])).toEqual([
      // White reached only 4.23:1 on this red.
      ['notifications_activeKarte 1', 'rgb(229, 57, 53)', 'rgb(0, 0, 0)'],
      ['notifications_activeKarte 2', 'rgb(0, 105, 92)', 'rgb(255, 255, 255)'],
      // Without "#" and in the short form the colour is still drawn, not left to CSS, which reads neither.
      ['notifications_activeKarte 3', 'rgb(255, 245, 157)', 'rgb(0, 0, 0)'],
      ['notifications_activeKarte 4', 'rgb(255, 255, 255)', 'rgb(0, 0, 0)'],
      ['notifications_activeKarte 5', '', 'rgb(0, 0, 0)'],
      ['notifications_activeKarte 6', '', 'rgb(0, 0, 0)'],
    ]);
  });
});
