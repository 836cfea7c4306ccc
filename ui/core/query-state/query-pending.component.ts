import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';

/** The background of a placeholder: one of the surface-container levels, or the error container. */
export type QueryPendingTone = 'surface-container' | 'surface-container-high' | 'error-container';

/** Written out in full so that the style build finds every class. */
const toneClasses: Record<QueryPendingTone, string> = {
  'surface-container': 'bg-surface-container',
  'surface-container-high': 'bg-surface-container-high',
  'error-container': 'bg-error-container',
};

/**
 * Stands where a screen's data will be while its query is pending: a rounded block that
 * pulses (opacity down to 50 % and back every 2 s). The screen gives it its size through
 * classes on the element, as `<app-query-pending class="h-12 w-full" />`.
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
  readonly tone = input<QueryPendingTone>('surface-container');

  protected readonly toneClass = computed(() => toneClasses[this.tone()]);
}
