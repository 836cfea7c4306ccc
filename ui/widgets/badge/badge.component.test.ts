import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { BadgeComponent } from './badge.component';

@Component({
  imports: [BadgeComponent],
  template: `
    <tw-badge icon="M1" name="MANV 1" color="#fdd835" />
    <tw-badge icon="4" name="Großschadenslage" color="#b71c1c" />
    <tw-badge icon="i" name="Information" color="#2196F3" />
    <tw-badge icon="?" name="Unlesbar" color="#21g6f3" />
  `,
})
class HostComponent {}

describe('BadgeComponent', () => {
  it('shows symbol and name on the colour, in the text colour that stays readable on it', () => {
    const fixture = TestBed.createComponent(HostComponent);
    fixture.detectChanges();
    const badges = [...(fixture.nativeElement as HTMLElement).querySelectorAll('.tw-badge')].map((badge) => {
      const symbol = badge.querySelector<HTMLElement>('.tw-badge-symbol')!;
      const text = badge.querySelector<HTMLElement>('.tw-badge-text')!;
      return [
        (badge as HTMLElement).style.backgroundColor,
        symbol.textContent,
        symbol.style.color,
        symbol.style.backgroundColor,
        text.textContent,
        text.style.color,
      ];
    });
    // The symbol's section is set off lighter under black text and darker under white text.
    expect(badges).toEqual([
      ['rgb(253, 216, 53)', 'M1', 'rgb(0, 0, 0)', 'rgba(255, 255, 255, 0.2)', 'MANV 1', 'rgb(0, 0, 0)'],
      ['rgb(183, 28, 28)', '4', 'rgb(255, 255, 255)', 'rgba(0, 0, 0, 0.2)', 'Großschadenslage', 'rgb(255, 255, 255)'],
      ['rgb(33, 150, 243)', 'i', 'rgb(0, 0, 0)', 'rgba(255, 255, 255, 0.2)', 'Information', 'rgb(0, 0, 0)'],
      ['', '?', 'rgb(255, 255, 255)', 'rgba(0, 0, 0, 0.2)', 'Unlesbar', 'rgb(255, 255, 255)'],
    ]);
  });
});
