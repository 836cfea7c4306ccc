import { ChangeDetectionStrategy, Component, input } from '@angular/core';

/**
 * Stands in place of a screen's data when its query has failed: a short German text on a
 * rounded block in the error-container colours. Details of the failure belong in the
 * console, never here. A screen whose error block stands as a bare shape in its layout sets
 * `textShown` to false: screen readers still announce the text, sighted users see the block.
 */
@Component({
  selector: 'app-query-error',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: {
    class: 'block rounded-2xl bg-error-container p-4 text-on-error-container',
    role: 'alert',
  },
  template: `<span [class]="textShown() ? '' : 'sr-only'">{{ message() }}</span>`,
})
export class QueryErrorComponent {
  readonly message = input('Fehler beim Laden der Daten.');
  readonly textShown = input(true);
}
