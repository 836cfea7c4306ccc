import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { BadgeComponent } from './badge.component';

@Component({
  imports: [BadgeComponent],
  template: `<tw-badge icon="M1" name="MANV 1" color="#fdd835" /><tw-badge icon="4" name="Großschadenslage" color="#b71c1c" />`,
})
class HostComponent {}

describe('BadgeComponent', () => {
  it('shows symbol and name on the colour, in the text colour that stays readable on it', () => {
    const fixture = TestBed.createComponent(HostComponent);
    fixture.detectChanges();
    const badges = [...(fixture.nativeElement as HTMLElement).querySelectorAll('.tw-badge')].map((badge) => {
      const symbol = badge.querySelector<HTMLElement>('.tw-badge-symbol')!;
      const text = badge.querySelector<HTMLElement>('.tw-badge-text')!;
      return [(badge as HTMLElement).style.backgroundColor, symbol.textContent, symbol.style.color, text.textContent, text.style.color];
    });
    expect(badges).toEqual([
      ['rgb(253, 216, 53)', 'M1', 'rgba(0, 0, 0, 0.7)', 'MANV 1', 'rgba(0, 0, 0, 0.7)'],
      ['rgb(183, 28, 28)', '4', 'rgb(255, 255, 255)', 'Großschadenslage', 'rgb(255, 255, 255)'],
    ]);
  });
});
