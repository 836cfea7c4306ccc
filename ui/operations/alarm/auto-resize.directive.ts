import { afterNextRender, DestroyRef, Directive, ElementRef, inject } from '@angular/core';
import { NgControl } from '@angular/forms';

/**
 * Lets a text area grow with its content instead of scrolling inside itself: once it is
 * shown, after each input and after each change of its form control's value (a reset
 * writes the value without any input, and the field must shrink back with it), its height
 * follows the content's height.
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
    const control = inject(NgControl, { self: true, optional: true });
    const destroyRef = inject(DestroyRef);
    // The control exists only once its directive has set it up, after this constructor.
    afterNextRender(() => {
      const changes = control?.valueChanges?.subscribe(() => this.resize());
      destroyRef.onDestroy(() => changes?.unsubscribe());
    });
  }

  resize(): void {
    // Back to automatic first, so that the content's height can also shrink the field.
    this.element.style.height = 'auto';
    this.element.style.height = `${this.element.scrollHeight}px`;
  }
}
