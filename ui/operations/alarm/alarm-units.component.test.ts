import { signal } from '@angular/core';
import { ComponentFixture, TestBed } from '@angular/core/testing';
import { MatSnackBar } from '@angular/material/snack-bar';
import { ROUTER_OUTLET_DATA } from '@angular/router';
import { provideTanStackQuery, QueryClient } from '@tanstack/angular-query-experimental';

import { FrameOutletData } from '../../core/frame/outlet-data';
import { RefreshService } from '../../core/frame/refresh.service';
import { RbacService } from '../../core/user/rbac.service';
import { AlarmApiService } from '../../service-api/alarm-api.service';
import { EventService } from '../../service-api/event.service';
import { Event as ServiceEvent, EventSeverity, Unit, UnitCategory } from '../../service-api/resources';
import { AlarmUnitsComponent } from './alarm-units.component';

const unit = (id: number, name: string, categoryID?: number | null): Unit => ({
  id,
  name,
  categoryID,
  position: null,
  status: null,
  description: '',
  externalID: '',
});
const demoUnits = [unit(101, 'HLF 20 Mitte', 1), unit(102, 'DLK 23/12 Mitte', 1), unit(103, 'Kommandowagen'), unit(105, 'LF 20 Nord', 2), unit(112, 'Geist', 99)];
const demoCategories: UnitCategory[] = [
  { id: 1, organizationID: 12, name: 'Löschzug Mitte', description: '' },
  { id: 2, organizationID: 12, name: 'Löschzug Nord', description: '' },
  { id: 4, organizationID: 12, name: 'Reserve', description: '' },
];
const openEvents: ServiceEvent[] = [
  { id: 3, name: 'Ölspur Kirchweg', startDate: '2026-01-01T10:00:00Z' },
  { id: 1, name: 'Brand Lagerhalle', startDate: '2026-01-01T09:00:00Z' },
  { id: 7, name: 'Baum auf Fahrbahn', startDate: '2026-01-01T08:00:00Z' },
];
const severities: EventSeverity[] = [
  { level: 2, name: 'Mittel', color: '#ffc107', icon: '2' },
  { level: 0, name: 'Information', color: '#2196f3', icon: 'i' },
];

interface Setup {
  /** The answers of the three role checks, in the order asked; null: the checks never answer. */
  access?: boolean[] | null | 'fails';
  reads?: { units?: 'fails'; events?: 'fails'; severities?: 'fails' };
  createAlarm?: boolean;
}

function render({ access = [true, true, true], reads = {}, createAlarm = true }: Setup = {}) {
  const outletData = signal<FrameOutletData>({ currentOrgaId: 12 });
  const failure = new Error('down');
  const rbac = {
    hasRoleForAuthorization: vi.fn((service: string) => {
      if (access === null) return new Promise<boolean>(() => undefined);
      if (access === 'fails') return Promise.reject(failure);
      return Promise.resolve(access[['unit', 'event', 'alarm'].indexOf(service)]);
    }),
  };
  const order: string[] = [];
  const answer = <T>(name: string, fails: boolean, value: T) =>
    vi.fn(() => {
      order.push(name);
      return fails ? Promise.reject(failure) : Promise.resolve(value);
    });
  const alarmApi = {
    getUnits: answer('units', reads.units === 'fails', { units: demoUnits }),
    getUnitCategories: answer('categories', false, { unitCategories: demoCategories }),
    getSeverities: answer('severities', reads.severities === 'fails', severities),
    createAlarm: vi.fn(() => Promise.resolve(createAlarm)),
  };
  const events = { getOpenEvents: answer('events', reads.events === 'fails', openEvents) };
  TestBed.configureTestingModule({
    providers: [
      RefreshService,
      provideTanStackQuery(new QueryClient({ defaultOptions: { queries: { retry: false } } })),
      { provide: ROUTER_OUTLET_DATA, useValue: outletData },
      { provide: RbacService, useValue: rbac },
      { provide: AlarmApiService, useValue: alarmApi },
      { provide: EventService, useValue: events },
    ],
  });
  const snackBar = vi.spyOn(TestBed.inject(MatSnackBar), 'open');
  const fixture = TestBed.createComponent(AlarmUnitsComponent);
  fixture.detectChanges();
  const element = fixture.nativeElement as HTMLElement;
  return { fixture, element, screen: fixture.componentInstance, outletData, rbac, alarmApi, events, snackBar, order, failure };
}

type Rendered = ReturnType<typeof render>;

/** Generous: the first render of the form loads much of Angular Material. */
const waitBound = { timeout: 15_000 };

async function settled(fixture: ComponentFixture<unknown>) {
  await fixture.whenStable();
  fixture.detectChanges();
}

/** Waits until the form and its three lists are shown. */
async function formShown({ fixture, element }: Rendered) {
  await vi.waitFor(async () => {
    await settled(fixture);
    expect(element.querySelector('app-unit-grid')).not.toBeNull();
    expect(element.querySelector('event-severity-dropdown')).not.toBeNull();
    expect(element.querySelector('input[formcontrolname="newEventName"]')).not.toBeNull();
  }, waitBound);
}

const unitButton = (element: HTMLElement, name: string) =>
  [...element.querySelectorAll<HTMLButtonElement>('app-unit-grid button')].find((b) => b.textContent?.includes(name))!;
const sendButton = (element: HTMLElement) =>
  [...element.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent?.includes('ALARM AUSLÖSEN'))!;
const eventField = (element: HTMLElement) => element.querySelector<HTMLInputElement>('input[formcontrolname="newEventName"]')!;
const textField = (element: HTMLElement) => element.querySelector<HTMLTextAreaElement>('textarea')!;
const hints = (element: HTMLElement) => [...element.querySelectorAll('mat-hint')].map((hint) => hint.textContent?.trim());

function type(field: HTMLInputElement | HTMLTextAreaElement, text: string) {
  field.value = text;
  field.dispatchEvent(new InputEvent('input'));
}

/** What the grid offers: headings and units in the order shown, a unit with its check box. */
function grid(element: HTMLElement) {
  return [...element.querySelectorAll('app-unit-grid h2, app-unit-grid button')].map((node) =>
    node.tagName === 'H2'
      ? `# ${node.textContent?.trim()}`
      : `${node.querySelector('.check')?.textContent?.trim()} ${node.querySelector('.truncate')?.textContent?.trim()}`,
  );
}

// The first render of the form loads much of Angular Material into the test page.
describe('AlarmUnitsComponent', { timeout: 20_000 }, () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    { case: 'all three rights', access: [true, true, true], shows: 'form' },
    { case: 'no right to send alarms', access: [true, true, false], shows: 'Sie verfügen nicht über die benötigten Berechtigungen, um Alarme auszulösen.' },
    { case: 'no right to read units', access: [false, true, true], shows: 'Sie verfügen nicht über die benötigten Berechtigungen, um Alarme auszulösen.' },
    { case: 'a failed check', access: 'fails' as const, shows: 'Fehler bei der Autorisierung.' },
  ])('with $case shows $shows', async ({ access, shows }) => {
    const rendered = render({ access });
    const { fixture, element, rbac, alarmApi } = rendered;
    if (shows === 'form') {
      await formShown(rendered);
    } else {
      await vi.waitFor(async () => {
        await settled(fixture);
        expect(element.querySelector('app-query-error')?.textContent?.trim()).toBe(shows);
      }, waitBound);
      expect(element.querySelector('app-unit-grid, [formcontrolname]')).toBeNull();
      expect(alarmApi.getUnits).not.toHaveBeenCalled();
    }
    expect(rbac.hasRoleForAuthorization.mock.calls).toEqual([
      ['unit', ['get'], 12],
      ['event', ['get'], 12],
      ['alarm', ['post'], 12],
    ]);
  });

  it('pulses while the rights are checked and reads no list meanwhile', async () => {
    const { fixture, element, alarmApi, events } = render({ access: null });
    await new Promise((resolve) => setTimeout(resolve, 20));
    await settled(fixture);
    expect(element.querySelector('app-query-pending')).not.toBeNull();
    expect(element.querySelector('app-unit-grid')).toBeNull();
    expect([alarmApi.getUnits, alarmApi.getSeverities, events.getOpenEvents].map((read) => read.mock.calls.length)).toEqual([0, 0, 0]);
  });

  it('offers the units by category, the stand-in first without a heading, and nothing of an unknown category', async () => {
    const rendered = render();
    await formShown(rendered);
    expect(grid(rendered.element)).toEqual([
      'check_box_outline_blank Kommandowagen',
      '# Löschzug Mitte',
      'check_box_outline_blank DLK 23/12 Mitte',
      'check_box_outline_blank HLF 20 Mitte',
      '# Löschzug Nord',
      'check_box_outline_blank LF 20 Nord',
      '# Reserve',
    ]);
    expect(rendered.order.indexOf('units')).toBeLessThan(rendered.order.indexOf('categories'));
  });

  it.each([
    { read: 'units' as const, message: 'Failed to fetch units:' },
    { read: 'events' as const, message: 'Failed to fetch open events:' },
    { read: 'severities' as const, message: 'Failed to fetch severities:' },
  ])('a failed read of $read goes to the console and leaves its list empty', async ({ read, message }) => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const rendered = render({ reads: { [read]: 'fails' } });
    await formShown(rendered);
    const { screen, element, failure } = rendered;
    expect(logged).toHaveBeenCalledWith(message, failure);
    expect(element.querySelector('app-query-error')).toBeNull();
    const empty = {
      units: () => expect(element.querySelector('app-unit-grid')?.textContent?.trim()).toBe('Es sind keine alarmierbaren Einheiten vorhanden.'),
      events: () => expect(screen.filteredEvents()).toEqual([]),
      severities: () => expect(screen.severityQuery.data()).toEqual([]),
    };
    empty[read]();
  });

  it('sorts the open events by name and the severities by level', async () => {
    const rendered = render();
    await formShown(rendered);
    expect(rendered.screen.filteredEvents().map((event) => event.id)).toEqual([7, 1, 3]);
    expect(rendered.screen.severityQuery.data()?.map((severity) => severity.level)).toEqual([0, 2]);
  });

  it('keeps the units in the order chosen and colours the chosen ones', async () => {
    const rendered = render();
    await formShown(rendered);
    const { fixture, element, screen } = rendered;
    for (const name of ['LF 20 Nord', 'Kommandowagen', 'HLF 20 Mitte', 'Kommandowagen']) {
      unitButton(element, name).click();
      await settled(fixture);
    }
    expect(screen.alarmForm.controls.selectedUnits.value).toEqual([105, 101]);
    expect([105, 103, 101].map((id) => screen.isUnitSelected(id))).toEqual([true, false, true]);
    const chosen = unitButton(element, 'LF 20 Nord');
    const unchosen = unitButton(element, 'Kommandowagen');
    expect([chosen.className.includes('bg-success-container'), chosen.getAttribute('aria-pressed')]).toEqual([true, 'true']);
    expect(chosen.querySelector('.check')?.textContent?.trim()).toBe('check_box');
    expect([unchosen.className.includes('bg-surface-container'), unchosen.getAttribute('aria-pressed')]).toEqual([true, 'false']);
  });

  it('filters the suggestions by the trimmed text, ignoring case, and every keystroke forgets a chosen event', async () => {
    const rendered = render();
    await formShown(rendered);
    const { fixture, element, screen } = rendered;
    screen.setSelectedEventId(3);
    type(eventField(element), '  öl ');
    await settled(fixture);
    expect(screen.filteredEvents().map((event) => event.name)).toEqual(['Ölspur Kirchweg']);
    expect(screen.alarmForm.controls.selectedEventId.value).toBeNull();
    expect(hints(element)).toEqual(['5 / 128', '0 / 960']);

    type(eventField(element), '   ');
    await settled(fixture);
    expect(screen.filteredEvents()).toHaveLength(3);
  });

  it('joins an open event when its suggestion is clicked, and names a new one once the field is edited', async () => {
    const rendered = render();
    await formShown(rendered);
    const { fixture, element, screen } = rendered;
    unitButton(element, 'HLF 20 Mitte').click();
    type(textField(element), 'Feuer');
    eventField(element).dispatchEvent(new Event('focusin'));
    await settled(fixture);
    const option = [...document.querySelectorAll<HTMLElement>('mat-option')].find((o) => o.textContent?.includes('Ölspur'))!;
    option.click();
    await settled(fixture);
    expect(eventField(element).value).toBe('Ölspur Kirchweg');
    expect(screen.buildAlarm()).toMatchObject({ eventID: 3 });
    expect(screen.buildAlarm()).not.toHaveProperty('eventName');

    type(eventField(element), 'Ölspur Kirchweg 2');
    await settled(fixture);
    expect(screen.buildAlarm()).toMatchObject({ eventName: 'Ölspur Kirchweg 2' });
    expect(screen.buildAlarm()).not.toHaveProperty('eventID');
  });

  it('enables the send button only for a complete form', async () => {
    const rendered = render();
    await formShown(rendered);
    const { fixture, element, screen } = rendered;
    const cases = [
      { case: 'complete', units: ['HLF 20 Mitte'], event: 'Brand', text: 'Feuer', enabled: true },
      { case: 'a text of spaces only', units: ['HLF 20 Mitte'], event: 'Brand', text: '  ', enabled: true },
      { case: 'no unit', units: [], event: 'Brand', text: 'Feuer', enabled: false },
      { case: 'a unit chosen and unchosen', units: ['HLF 20 Mitte', 'HLF 20 Mitte'], event: 'Brand', text: 'Feuer', enabled: false },
      { case: 'an empty event field', units: ['HLF 20 Mitte'], event: '', text: 'Feuer', enabled: false },
      { case: 'an event field of spaces', units: ['HLF 20 Mitte'], event: '   ', text: 'Feuer', enabled: false },
      { case: 'an empty text', units: ['HLF 20 Mitte'], event: 'Brand', text: '', enabled: false },
    ];
    const outcomes = [];
    for (const { case: name, units, event, text, enabled } of cases) {
      screen.alarmForm.reset();
      for (const unitName of units) unitButton(element, unitName).click();
      type(eventField(element), event);
      type(textField(element), text);
      await settled(fixture);
      outcomes.push({ name, enabled: !sendButton(element).disabled, expected: enabled });
    }
    expect(outcomes.filter((outcome) => outcome.enabled !== outcome.expected)).toEqual([]);
  });

  it('sends the alarm, says so and empties the form', async () => {
    const rendered = render();
    await formShown(rendered);
    const { fixture, element, screen, alarmApi, snackBar } = rendered;
    unitButton(element, 'LF 20 Nord').click();
    type(eventField(element), ' Brand ');
    type(textField(element), 'Feuer');
    screen.alarmForm.controls.selectedSeverity.setValue(severities[1]);
    await settled(fixture);
    sendButton(element).click();
    await vi.waitFor(() => expect(snackBar).toHaveBeenCalled());
    expect(alarmApi.createAlarm).toHaveBeenCalledExactlyOnceWith({
      alarmResources: { allUsers: false, labels: [], scenarios: [], unitExternalIDs: [], users: [], units: [105] },
      message: 'Feuer',
      organizationID: 12,
      eventName: 'Brand',
      eventSeverityLevel: 0,
    });
    expect(snackBar).toHaveBeenCalledWith('Alarm erfolgreich ausgelöst!', 'SCHLIESSEN', { duration: 3000 });
    await settled(fixture);
    expect(Object.values(screen.alarmForm.getRawValue())).toEqual([null, null, null, null, null]);
    expect([eventField(element).value, textField(element).value, hints(element)]).toEqual(['', '', ['0 / 128', '0 / 960']]);
    expect(grid(element).filter((entry) => entry.startsWith('check_box '))).toEqual([]);
    expect(element.querySelector('event-severity-dropdown mat-select-trigger, event-severity-dropdown .mat-mdc-select-value')?.textContent?.trim()).toBe('Kein Schweregrad');
    expect(sendButton(element).disabled).toBe(true);
  });

  it.each([
    { answer: 'accepted', accepted: true, enabledAfter: false },
    { answer: 'refused', accepted: false, enabledAfter: true },
  ])('sends one alarm for any number of presses while it is on its way ($answer)', async ({ accepted, enabledAfter }) => {
    const rendered = render();
    await formShown(rendered);
    const { fixture, element, alarmApi, snackBar } = rendered;
    let answer: (accepted: boolean) => void = () => undefined;
    alarmApi.createAlarm.mockImplementation(() => new Promise<boolean>((resolve) => (answer = resolve)));
    unitButton(element, 'LF 20 Nord').click();
    type(eventField(element), 'Brand');
    type(textField(element), 'Feuer');
    await settled(fixture);

    // Two presses in one turn (a double click), then one after the screen has shown the first.
    sendButton(element).click();
    sendButton(element).click();
    await settled(fixture);
    const inFlight = {
      ariaDisabled: sendButton(element).getAttribute('aria-disabled'),
      focusable: !sendButton(element).disabled,
      progress: sendButton(element).querySelector('app-sending-indicator mat-progress-spinner') !== null,
    };
    sendButton(element).click();
    await settled(fixture);
    expect(inFlight).toEqual({ ariaDisabled: 'true', focusable: true, progress: true });
    expect(alarmApi.createAlarm).toHaveBeenCalledOnce();

    answer(accepted);
    await vi.waitFor(() => expect(snackBar).toHaveBeenCalledOnce());
    await settled(fixture);
    expect(sendButton(element).querySelector('app-sending-indicator')).toBeNull();
    expect([sendButton(element).disabled, sendButton(element).getAttribute('aria-disabled')]).toEqual([!enabledAfter, null]);
    if (enabledAfter) {
      sendButton(element).click();
      expect(alarmApi.createAlarm).toHaveBeenCalledTimes(2);
    }
  });

  it('keeps what was chosen and typed for the next alarm while the first was on its way', async () => {
    const rendered = render();
    await formShown(rendered);
    const { fixture, element, screen, snackBar, alarmApi } = rendered;
    let answer: (accepted: boolean) => void = () => undefined;
    alarmApi.createAlarm.mockImplementation(() => new Promise<boolean>((resolve) => (answer = resolve)));
    unitButton(element, 'LF 20 Nord').click();
    unitButton(element, 'Kommandowagen').click();
    type(eventField(element), 'Brand');
    type(textField(element), 'Feuer');
    await settled(fixture);
    sendButton(element).click();
    await settled(fixture);

    unitButton(element, 'HLF 20 Mitte').click();
    type(textField(element), 'Feuer, Nachalarm');
    await settled(fixture);
    answer(true);
    await vi.waitFor(() => expect(snackBar).toHaveBeenCalledWith('Alarm erfolgreich ausgelöst!', 'SCHLIESSEN', { duration: 3000 }));
    await settled(fixture);
    expect(screen.alarmForm.getRawValue()).toEqual({
      selectedUnits: [101],
      newEventName: null,
      selectedEventId: null,
      selectedSeverity: null,
      alarmText: 'Feuer, Nachalarm',
    });
    expect([eventField(element).value, textField(element).value]).toEqual(['', 'Feuer, Nachalarm']);
    expect(grid(element).filter((entry) => entry.startsWith('check_box '))).toEqual(['check_box HLF 20 Mitte']);
  });

  it('keeps everything typed and chosen when the alarm fails', async () => {
    const rendered = render({ createAlarm: false });
    await formShown(rendered);
    const { fixture, element, screen, snackBar } = rendered;
    unitButton(element, 'LF 20 Nord').click();
    type(eventField(element), 'Brand');
    type(textField(element), 'Feuer');
    screen.alarmForm.controls.selectedSeverity.setValue(severities[0]);
    await settled(fixture);
    const before = screen.alarmForm.getRawValue();
    sendButton(element).click();
    await vi.waitFor(() => expect(snackBar).toHaveBeenCalledWith('Fehler beim Auslösen des Alarms.', 'SCHLIESSEN', { duration: 3000 }));
    await settled(fixture);
    expect(screen.alarmForm.getRawValue()).toEqual(before);
    expect(sendButton(element).disabled).toBe(false);
  });

  it('empties the form when the organisation changes', async () => {
    const rendered = render();
    await formShown(rendered);
    const { fixture, element, screen, outletData } = rendered;
    unitButton(element, 'LF 20 Nord').click();
    type(eventField(element), 'Brand');
    await settled(fixture);
    outletData.set({ currentOrgaId: 7 });
    await settled(fixture);
    expect(Object.values(screen.alarmForm.getRawValue())).toEqual([null, null, null, null, null]);
  });

  it('refreshes the units, then the open events, then the severities', async () => {
    const rendered = render();
    await formShown(rendered);
    const { order } = rendered;
    order.length = 0;
    await TestBed.inject(RefreshService).refreshCallback!();
    expect(order).toEqual(['units', 'categories', 'events', 'severities']);
  });
});
