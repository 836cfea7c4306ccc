import { Component, input, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { ROUTER_OUTLET_DATA } from '@angular/router';
import { provideTanStackQuery, QueryClient } from '@tanstack/angular-query-experimental';

import { RefreshService } from '../../core/frame/refresh.service';
import { RbacService } from '../../core/user/rbac.service';
import { AlarmApiService } from '../../service-api/alarm-api.service';
import { Unit } from '../../service-api/resources';
import { UnitData } from './unit-data';
import { UnitsComponent } from './units.component';
import { UnitsMapComponent } from './units-map.component';

/** The map needs WebGL; here it only shows what it was given. */
@Component({ selector: 'app-units-map', template: '{{ data()?.unitPositions?.features?.length ?? "none" }}' })
class MapStandIn {
  readonly data = input<UnitData | undefined>();
}

const unit = (id: number, name: string, position: Unit['position'], status: Unit['status']): Unit => ({
  id,
  name,
  position,
  status,
  description: id === 1 ? 'Hilfeleistung' : '',
  externalID: id === 1 ? 'FW-1' : '',
});
const units = [
  unit(1, 'HLF', { latitude: 50.1, longitude: 6.1 }, { id: 12, name: 'Anmeldung', color: '#FFFF00' }),
  unit(2, 'Dekon-P', null, { id: 3, name: 'Übernommen', color: '' }),
  unit(3, 'Wechsellader', null, null),
];

async function screen(rights: () => Promise<boolean>, answer: Unit[] = units) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const getUnits = vi.fn(async () => ({ units: answer }));
  const hasRoleForAuthorization = vi.fn(rights);
  TestBed.configureTestingModule({
    providers: [
      provideTanStackQuery(client),
      { provide: ROUTER_OUTLET_DATA, useValue: signal({ currentOrgaId: 3 }) },
      { provide: RbacService, useValue: { hasRoleForAuthorization } },
      { provide: AlarmApiService, useValue: { getUnits } },
    ],
  });
  TestBed.overrideComponent(UnitsComponent, { remove: { imports: [UnitsMapComponent] }, add: { imports: [MapStandIn] } });
  const fixture = TestBed.createComponent(UnitsComponent);
  const element: HTMLElement = fixture.nativeElement;
  const settle = async (check: () => void) =>
    vi.waitFor(() => {
      fixture.detectChanges();
      check();
    });
  return { fixture, element, client, getUnits, hasRoleForAuthorization, settle };
}

const texts = (element: HTMLElement, selector: string) =>
  [...element.querySelectorAll(selector)].map((e) => e.textContent!.replace(/\s+/g, ' ').trim());
/** A panel title: the unit's name, then its status chip (or a dash). */
const titles = (element: HTMLElement) =>
  [...element.querySelectorAll('mat-panel-title')].map((title) => [...title.children].map((part) => part.textContent!.trim()));

describe('the units screen', () => {
  it.each([
    ['the role check fails', () => Promise.reject(new Error('403')), 'Fehler bei der Autorisierung.'],
    ['the user may not read units', () => Promise.resolve(false), 'Sie haben keine Berechtigung, um Einheiten anzuzeigen.'],
  ])('says so and reads no units when %s', async (_, rights, notice) => {
    const { element, getUnits, hasRoleForAuthorization, settle } = await screen(rights);
    await settle(() => expect(texts(element, '.notice')).toEqual([notice]));
    expect(hasRoleForAuthorization).toHaveBeenCalledExactlyOnceWith('unit', ['get'], 3);
    expect(getUnits).not.toHaveBeenCalled();
  });

  it('counts the units with a position and all units, and lists every unit with its status in the list view', async () => {
    const { fixture, element, client, settle } = await screen(() => Promise.resolve(true));
    await settle(() => expect(texts(element, 'app-units-map')).toEqual(['1']));
    expect(texts(element, 'mat-button-toggle')).toEqual(['Karte 1', 'Status 3']);
    expect(client.getQueryData(['has-authorization', 3])).toBe(true);
    expect(client.getQueryData<UnitData>(['units', 3, true])?.units).toEqual(units);
    const refresh = TestBed.inject(RefreshService);
    expect(refresh.enabled()).toBe(false);

    fixture.componentInstance.tab.set('status');
    await settle(() =>
      expect(titles(element)).toEqual([
        ['HLF', 'C'],
        ['Dekon-P', '3'],
        ['Wechsellader', '–'],
      ]),
    );
    expect(refresh.enabled()).toBe(true);
    // A status without a colour: a chip without background, in the theme's text colour.
    const chip = element.querySelectorAll<HTMLElement>('mat-panel-title .status-chip')[1];
    expect([chip.style.backgroundColor, chip.style.color]).toEqual(['', 'var(--mat-sys-on-surface)']);

    // The details: the description, then the status (narrow window) and the external id.
    element.querySelector<HTMLElement>('mat-expansion-panel-header')!.click();
    await settle(() =>
      expect(texts(element, 'mat-list-item [matListItemTitle], mat-list-item [matListItemLine]')).toEqual([
        'Status',
        'Anmeldung',
        'Externe ID',
        'FW-1',
      ]),
    );
    expect(texts(element, '.description')).toEqual(['Hilfeleistung']);
  });

  it('shows one disabled panel for an organisation without units', async () => {
    const { fixture, element, settle } = await screen(() => Promise.resolve(true), []);
    await settle(() => expect(texts(element, 'app-units-map')).toEqual(['0']));
    expect(texts(element, 'mat-button-toggle')).toEqual(['Karte 0', 'Status 0']);
    fixture.componentInstance.tab.set('status');
    await settle(() => expect(texts(element, 'mat-expansion-panel-header')).toEqual(['Keine Einheiten vorhanden']));
    expect(element.querySelector('mat-expansion-panel-header')!.getAttribute('aria-disabled')).toBe('true');
  });
});
