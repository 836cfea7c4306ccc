import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { ActivatedRoute, Router } from '@angular/router';

import { AuthService } from '../auth/auth.service';

/**
 * Where the identity provider's sign-out answer arrives. It is taken only when it answers the
 * sign-out that this program started (the sign-in service then leads to the sign-in page);
 * any other link here changes nothing and goes on to the first screen.
 */
@Component({
  selector: 'app-logout',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: '',
})
export class LogoutComponent {
  constructor() {
    const state = inject(ActivatedRoute).snapshot.queryParamMap.get('state');
    if (!inject(AuthService).completeSignOut(state)) {
      void inject(Router).navigateByUrl('/', { replaceUrl: true });
    }
  }
}
