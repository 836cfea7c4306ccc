import { afterNextRender, Directive, ElementRef, inject } from '@angular/core';

/**
 * Put on the control inside a map marker. The renderer makes every marker element a button named
 * "Map marker"; around a control of its own that would nest one control in another and give every
 * marker the same name. Once the marker is on the map, its element becomes a plain container and
 * the control inside speaks for itself.
 */
@Directive({ selector: '[appMarkerControl]' })
export class MarkerControlDirective {
  constructor() {
    const control: HTMLElement = inject(ElementRef).nativeElement;
    afterNextRender(() => {
      const marker = control.closest('.maplibregl-marker');
      marker?.removeAttribute('role');
      marker?.removeAttribute('aria-label');
    });
  }
}
