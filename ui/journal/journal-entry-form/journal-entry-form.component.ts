import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';

import { NewJournalEntry } from '../journal-records';

/** Stands in for the entry form until the real one arrives; same inputs and outputs. */
@Component({
  // The form's tag is fixed by the journal screen's markup.
  // eslint-disable-next-line @angular-eslint/component-selector
  selector: 'journal-entry-form',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `<button type="button" (click)="cancel.emit()">ABBRECHEN</button>`,
})
export class JournalEntryFormComponent {
  readonly journalID = input.required<number>();
  readonly eventName = input.required<string>();
  // eslint-disable-next-line @angular-eslint/no-output-native
  readonly submit = output<NewJournalEntry>();
  // eslint-disable-next-line @angular-eslint/no-output-native
  readonly cancel = output<void>();
}
