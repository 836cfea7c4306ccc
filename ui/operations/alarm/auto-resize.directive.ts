import { afterNextRender, Directive, ElementRef, inject } from '@angular/core';

/**
 * Lets a text area grow with its content instead of scrolling inside itself: once it is
 * shown and after each input its height follows the content's height.
 */
@Directive({
  // A plain attribute on the text area, without a prefix, like the frame's topGuard.
  // eslint-disable-next-line @angular-eslint/directive-selector
  selector: 'textarea[autoResize]',
  host: { '(input)': 'resize()' },
})
export class AutoResizeDirective {
  private readonly element: HTMLTextAreaElement = inject(ElementRef).nativeElement;

  constructor() {
    afterNextRender(() => this.resize());
  }

  resize(): void {
    // Back to automatic first, so that the content's height can also shrink the field.
    this.element.style.height = 'auto';
    this.element.style.height = `${this.element.scrollHeight}px`;
  }
}
