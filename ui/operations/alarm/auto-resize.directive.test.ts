import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { AutoResizeDirective } from './auto-resize.directive';

@Component({
  imports: [AutoResizeDirective],
  template: `<textarea autoResize rows="4"></textarea>`,
})
class HostComponent {}

describe('AutoResizeDirective', () => {
  it('sets the height to the content once shown and after each input', async () => {
    const fixture = TestBed.createComponent(HostComponent);
    const area = (fixture.nativeElement as HTMLElement).querySelector('textarea')!;
    // The test page lays nothing out; the content's height is what the text area reports.
    let contentHeight = 96;
    const heightsSet: string[] = [];
    Object.defineProperty(area, 'scrollHeight', { get: () => contentHeight });
    const style = area.style;
    vi.spyOn(style, 'height', 'set').mockImplementation((value: string) => void heightsSet.push(value));
    fixture.detectChanges();
    await fixture.whenStable();
    expect(heightsSet).toEqual(['auto', '96px']);

    contentHeight = 240;
    area.dispatchEvent(new InputEvent('input'));
    expect(heightsSet).toEqual(['auto', '96px', 'auto', '240px']);
  });
});
