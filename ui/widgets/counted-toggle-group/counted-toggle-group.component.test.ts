import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { CountedToggle, CountedToggleGroupComponent } from './counted-toggle-group.component';

type View = 'map' | 'status';

@Component({
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [CountedToggleGroupComponent],
  template: `<app-counted-toggle-group ariaLabel="Ansicht" [toggles]="toggles()" [(value)]="view" />`,
})
class HostComponent {
  readonly toggles = signal<readonly CountedToggle<View>[]>([
    { value: 'map', label: ' Karte ', count: 3 },
    { value: 'status', label: ' Status ', count: null },
  ]);
  readonly view = signal<View>('map');
}

describe('the counted toggle group', () => {
  it('shows each text with its count, leaves a missing count empty, and a click chooses', async () => {
    const fixture = TestBed.createComponent(HostComponent);
    await fixture.whenStable();
    const element: HTMLElement = fixture.nativeElement;
    const buttons = () => [...element.querySelectorAll<HTMLButtonElement>('mat-button-toggle button')];
    const labels = () => buttons().map((button) => button.querySelector('.mat-button-toggle-label-content')!.textContent);
    expect(element.querySelector('mat-button-toggle-group')!.getAttribute('aria-label')).toBe('Ansicht');
    expect(labels()).toEqual([' Karte 3', ' Status ']);
    expect(buttons().map((button) => button.getAttribute('aria-checked'))).toEqual(['true', 'false']);

    buttons()[1]!.click();
    await fixture.whenStable();
    expect(fixture.componentInstance.view()).toBe('status');
    expect(buttons().map((button) => button.getAttribute('aria-checked'))).toEqual(['false', 'true']);

    fixture.componentInstance.toggles.update(([map, status]) => [map!, { ...status!, count: 0 }]);
    await fixture.whenStable();
    expect(labels()).toEqual([' Karte 3', ' Status 0']);
  });
});
