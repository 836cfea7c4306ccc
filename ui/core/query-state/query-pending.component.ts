import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';

/** The background of a placeholder: one of the surface-container levels, or the error container. */
export type QueryPendingTone =
  | 'surface-container'
  | 'surface-container-high'
  | 'surface-container-highest'
  | 'error-container';

/** Written out in full so that the style build finds every class. */
const toneClasses: Record<QueryPendingTone, string> = {
  'surface-container': 'bg-surface-container',
  'surface-container-high': 'bg-surface-container-high',
  'surface-container-highest': 'bg-surface-container-highest',
  'error-container': 'bg-error-container',
};

/**
 * Stands where a screen's data will be while its query is pending: a rounded block that
 * pulses (opacity down to 50 % and back every 2 s). The screen gives it its size through
 * classes on the element, as `<app-query-pending class="h-12 w-full" />`.
 *
 * Screens and the frame's toolbar sit on the surface-container colour, so a placeholder takes
 * the highest container level by default: in the same colour as its ground it could not be seen.
 */
@Component({
  selector: 'app-query-pending',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: {
    class: 'block animate-pulse rounded-2xl',
    role: 'status',
    'aria-busy': 'true',
    'aria-label': 'Wird geladen',
    '[class]': 'toneClass()',
  },
  template: '',
})
export class QueryPendingComponent {
  readonly tone = input<QueryPendingTone>('surface-container-highest');

  protected readonly toneClass = computed(() => toneClasses[this.tone()]);
}
