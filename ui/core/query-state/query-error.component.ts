import { ChangeDetectionStrategy, Component, input } from '@angular/core';

/**
 * Stands in place of a screen's data when its query has failed: a short German text on a
 * rounded block in the error-container colours. Details of the failure belong in the
 * console, never here.
 */
@Component({
  selector: 'app-query-error',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: {
    class: 'block rounded-2xl bg-error-container p-4 text-on-error-container',
    role: 'alert',
  },
  template: '{{ message() }}',
})
export class QueryErrorComponent {
  readonly message = input('Fehler beim Laden der Daten.');
}
