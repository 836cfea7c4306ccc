import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { MatButton } from '@angular/material/button';

import { RbacService } from '../user/rbac.service';
import { NavigationService } from './navigation.service';

/**
 * Stands where the screens the user may open would be, while the user's permissions could
 * not be read. They are read again in the background all the same; the button does it now.
 */
@Component({
  selector: 'app-roles-unavailable',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [MatButton],
  host: {
    class: 'flex flex-col items-start gap-3 rounded-2xl bg-error-container p-4 text-on-error-container',
    role: 'alert',
  },
  template: `
    <p class="m-0">Ihre Berechtigungen konnten nicht geladen werden. Es wird weiter versucht.</p>
    <button mat-stroked-button type="button" (click)="retry()">Erneut versuchen</button>
  `,
})
export class RolesUnavailableComponent {
  private readonly rbac = inject(RbacService);
  private readonly navigation = inject(NavigationService);

  retry(): void {
    this.rbac.retry().catch((error: unknown) => console.error('Failed to read the roles again:', error));
    // The list waits for the roles afresh; their arrival would also change its key.
    void this.navigation.routesQuery.refetch();
  }
}
