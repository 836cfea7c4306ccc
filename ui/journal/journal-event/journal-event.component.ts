import { ChangeDetectionStrategy, Component } from '@angular/core';

/** Still to come. */
@Component({
  selector: 'app-journal-event',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: '',
})
export class JournalEventComponent {}
