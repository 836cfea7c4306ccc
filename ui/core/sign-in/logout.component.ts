import { ChangeDetectionStrategy, Component, inject } from '@angular/core';

import { AuthService } from '../auth/auth.service';

/** Ends the local sign-in; the sign-in service then leads to the sign-in page. */
@Component({
  selector: 'app-logout',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: '',
})
export class LogoutComponent {
  constructor() {
    inject(AuthService).logout();
  }
}
