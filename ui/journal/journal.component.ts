import { ChangeDetectionStrategy, Component } from '@angular/core';
import { RouterOutlet } from '@angular/router';

import { injectFrameOutletData } from '../core/frame/outlet-data';

/** The journal screen: hands the frame's outlet data on to the list or to one event's journal. */
@Component({
  selector: 'app-journal',
  imports: [RouterOutlet],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'contents' },
  template: `<router-outlet [routerOutletData]="data()" />`,
})
export class JournalComponent {
  readonly data = injectFrameOutletData();
}
