import { TestBed } from '@angular/core/testing';

import { LabelComponent } from './label.component';

function drawn(inputs: { name: string; color?: string; pauseable?: boolean }) {
  const fixture = TestBed.createComponent(LabelComponent);
  for (const [key, value] of Object.entries(inputs)) fixture.componentRef.setInput(key, value);
  fixture.detectChanges();
  const label = (fixture.nativeElement as HTMLElement).querySelector<HTMLElement>('.label')!;
  const indicator = label.querySelector<HTMLElement>('.indicator');
  return {
    name: label.querySelector('.name')?.textContent,
    background: label.style.backgroundColor,
    text: label.style.color,
    indicator: indicator?.style.backgroundColor ?? null,
  };
}

describe('LabelComponent', () => {
  it.each([
    {
      case: 'a green that white text did not read on gets black text, its switch mark set off lighter',
      inputs: { name: 'Sanitäter', color: '#43a047', pauseable: true },
      shown: { name: 'Sanitäter', background: 'rgb(67, 160, 71)', text: 'rgb(0, 0, 0)', indicator: 'rgba(255, 255, 255, 0.2)' },
    },
    {
      case: 'a dark red gets white text, its switch mark set off darker',
      inputs: { name: 'Atemschutz', color: '#d32f2f', pauseable: true },
      shown: { name: 'Atemschutz', background: 'rgb(211, 47, 47)', text: 'rgb(255, 255, 255)', indicator: 'rgba(0, 0, 0, 0.2)' },
    },
    {
      case: 'a label that cannot be paused has no switch mark',
      inputs: { name: 'Gruppenführer', color: '#FFEB3B' },
      shown: { name: 'Gruppenführer', background: 'rgb(255, 235, 59)', text: 'rgb(0, 0, 0)', indicator: null },
    },
    {
      case: 'without a colour the label is black with white text',
      inputs: { name: 'Zugführer' },
      shown: { name: 'Zugführer', background: 'rgb(0, 0, 0)', text: 'rgb(255, 255, 255)', indicator: null },
    },
    {
      case: 'a colour that cannot be read gets white text',
      inputs: { name: 'Drohne', color: '#8e24zz' },
      shown: { name: 'Drohne', background: '', text: 'rgb(255, 255, 255)', indicator: null },
    },
  ])('$case', ({ inputs, shown }) => {
    expect(drawn(inputs)).toEqual(shown);
  });
});
