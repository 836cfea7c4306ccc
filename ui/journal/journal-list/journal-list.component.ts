import { ChangeDetectionStrategy, Component } from '@angular/core';

/** Still to come. */
@Component({
  selector: 'app-journal-list',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: '',
})
export class JournalListComponent {}
