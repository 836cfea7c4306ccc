import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { FormControl, ReactiveFormsModule } from '@angular/forms';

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

@Component({
  imports: [AutoResizeDirective, ReactiveFormsModule],
  template: `<textarea autoResize rows="4" [formControl]="text"></textarea>`,
})
class FormHostComponent {
  readonly text = new FormControl<string | null>('');
}

describe('AutoResizeDirective on a form control', () => {
  it.each([
    { case: 'a reset', change: (text: FormControl<string | null>) => text.reset() },
    { case: 'a value set by the program', change: (text: FormControl<string | null>) => text.setValue('') },
  ])('shrinks back to the content after $case, which no input event announces', async ({ change }) => {
    const fixture = TestBed.createComponent(FormHostComponent);
    const area = (fixture.nativeElement as HTMLElement).querySelector('textarea')!;
    // The test page lays nothing out: the content's height follows the lines of the value, at least four rows.
    Object.defineProperty(area, 'scrollHeight', { get: () => 24 * Math.max(4, area.value.split('\n').length) });
    fixture.detectChanges();
    await fixture.whenStable();
    expect(area.style.height).toBe('96px');

    area.value = 'eins\nzwei\ndrei\nvier\nfünf\nsechs';
    area.dispatchEvent(new InputEvent('input'));
    expect(area.style.height).toBe('144px');

    change(fixture.componentInstance.text);
    expect(area.value).toBe('');
    expect(area.style.height).toBe('96px');
  });
});
