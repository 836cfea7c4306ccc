import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { EventSeverity } from '../../service-api/resources';
import { EventSeverityDropdownComponent } from './event-severity-dropdown.component';

const information: EventSeverity = { level: 0, name: 'Information', color: '#2196f3', icon: 'i' };
const high: EventSeverity = { level: 3, name: 'Hoch', color: '#ff5722', icon: '3' };

@Component({
  imports: [EventSeverityDropdownComponent],
  template: `<event-severity-dropdown [eventSeverities]="severities" [(selectedSeverity)]="chosen" />`,
})
class HostComponent {
  readonly severities = [information, high];
  readonly chosen = signal<EventSeverity | null>(null);
}

/** A badge as its symbol and name, anything else as its text. */
function described(node: Element): string | undefined {
  const badge = node.querySelector('tw-badge');
  if (!badge) return node.textContent?.trim();
  return [...badge.querySelectorAll('.tw-badge-symbol, .tw-badge-text')].map((part) => part.textContent?.trim()).join(' ');
}

describe('EventSeverityDropdownComponent', () => {
  function render() {
    const fixture = TestBed.createComponent(HostComponent);
    fixture.detectChanges();
    const element = fixture.nativeElement as HTMLElement;
    const dropdown = fixture.debugElement.children[0].componentInstance as EventSeverityDropdownComponent;
    const shown = () => described(element.querySelector('.mat-mdc-select-value')!);
    return { fixture, host: fixture.componentInstance, dropdown, shown, element };
  }

  it.each([
    { case: 'a level', level: 3, chosen: high, shown: '3 Hoch' },
    { case: 'level 0', level: 0, chosen: information, shown: 'i Information' },
    { case: '"Kein Schweregrad"', level: null, chosen: null, shown: 'Kein Schweregrad' },
    { case: 'a level no severity has', level: 9, chosen: null, shown: 'Kein Schweregrad' },
  ])('choosing $case reports $chosen.name and shows it', async ({ level, chosen, shown: text }) => {
    const { fixture, host, dropdown, shown } = render();
    host.chosen.set(high);
    fixture.detectChanges();
    dropdown.onChange(level);
    fixture.detectChanges();
    await fixture.whenStable();
    expect(host.chosen()).toBe(chosen);
    expect(shown()).toBe(text);
  });

  it('offers "Kein Schweregrad" first, then each severity as its badge', async () => {
    const { fixture, element } = render();
    element.querySelector<HTMLElement>('.mat-mdc-select-trigger')!.click();
    fixture.detectChanges();
    await fixture.whenStable();
    const options = [...document.querySelectorAll('mat-option')].map((option) => [described(option), option.querySelector('tw-badge') !== null]);
    expect(options).toEqual([
      ['Kein Schweregrad', false],
      ['i Information', true],
      ['3 Hoch', true],
    ]);
  });

  it('shows "Kein Schweregrad" again when the bound value is emptied', async () => {
    const { fixture, host, shown } = render();
    host.chosen.set(high);
    fixture.detectChanges();
    await fixture.whenStable();
    expect(shown()).toBe('3 Hoch');
    host.chosen.set(null);
    fixture.detectChanges();
    await fixture.whenStable();
    expect(shown()).toBe('Kein Schweregrad');
  });
});
