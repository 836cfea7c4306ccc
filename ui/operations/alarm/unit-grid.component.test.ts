import { ComponentRef } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { Unit } from '../../service-api/resources';
import { UnitGridComponent } from './unit-grid.component';
import { groupUnits } from './unit-groups';

const unit = (id: number, name: string, categoryID?: number): Unit => ({ id, name, categoryID, position: null, status: null, description: '', externalID: '' });
const groups = groupUnits(
  [unit(1, 'Kommandowagen'), unit(2, 'HLF', 7), unit(3, 'LF', 7), unit(4, 'DLK', 8)],
  [
    { id: 7, organizationID: 12, name: 'Mitte', description: '' },
    { id: 8, organizationID: 12, name: 'Nord', description: '' },
  ],
  12,
);

function render(shown = groups, selected: number[] = []) {
  const fixture = TestBed.createComponent(UnitGridComponent);
  const ref: ComponentRef<UnitGridComponent> = fixture.componentRef;
  ref.setInput('groups', shown);
  ref.setInput('selected', new Set(selected));
  fixture.detectChanges();
  const element = fixture.nativeElement as HTMLElement;
  const buttons = () => [...element.querySelectorAll<HTMLButtonElement>('button')];
  const pressed: number[] = [];
  fixture.componentInstance.unitToggle.subscribe((id) => pressed.push(id));
  return { fixture, element, buttons, pressed };
}

/** A unit button as its check box icon and its name. */
const shown = (button: Element | null) => `${button?.querySelector('.check')?.textContent?.trim()} ${button?.querySelector('.truncate')?.textContent?.trim()}`;
const nameOf = (button: Element | null) => button?.querySelector('.truncate')?.textContent?.trim();

describe('UnitGridComponent', () => {
  it('draws chosen units in the success colours with a ticked box, the others plain with an empty one', () => {
    const { buttons } = render(groups, [2]);
    expect(
      buttons().map((button) => [
        shown(button),
        button.getAttribute('aria-pressed'),
        button.classList.contains('bg-success-container') && button.classList.contains('text-on-success-container'),
        button.classList.contains('bg-surface-container') && button.classList.contains('text-on-surface'),
      ]),
    ).toEqual([
      ['check_box_outline_blank Kommandowagen', 'false', false, true],
      ['check_box HLF', 'true', true, false],
      ['check_box_outline_blank LF', 'false', false, true],
      ['check_box_outline_blank DLK', 'false', false, true],
    ]);
  });

  it('reports a press of a unit', () => {
    const { buttons, pressed } = render();
    buttons()[2].click();
    buttons()[2].click();
    expect(pressed).toEqual([3, 3]);
  });

  it('says so when no group holds a unit, although categories exist', () => {
    const { element } = render(groupUnits([], [{ id: 7, organizationID: 12, name: 'Mitte', description: '' }], 12));
    expect(element.querySelector('button, h2')).toBeNull();
    expect(element.textContent?.trim()).toBe('Es sind keine alarmierbaren Einheiten vorhanden.');
  });

  it('is one Tab stop, moved through with the arrow keys, Home and End', () => {
    const { fixture, buttons } = render();
    const tabStops = () => buttons().filter((button) => button.tabIndex === 0).map(nameOf);
    expect(tabStops()).toEqual(['Kommandowagen']);
    const steps: (string | undefined)[] = [];
    buttons()[0].focus();
    for (const key of ['ArrowRight', 'ArrowRight', 'ArrowLeft', 'End', 'ArrowRight', 'Home', 'ArrowLeft']) {
      (document.activeElement as HTMLElement).dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
      steps.push(nameOf(document.activeElement));
    }
    expect(steps).toEqual(['HLF', 'LF', 'HLF', 'DLK', 'DLK', 'Kommandowagen', 'Kommandowagen']);
    buttons()[2].focus();
    fixture.detectChanges();
    expect(tabStops()).toEqual(['LF']);
  });
});
