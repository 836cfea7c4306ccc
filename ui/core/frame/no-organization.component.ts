import { ChangeDetectionStrategy, Component, output } from '@angular/core';
import { MatButton } from '@angular/material/button';
import { MatCard, MatCardActions, MatCardContent, MatCardHeader, MatCardTitle } from '@angular/material/card';
import { MatIcon } from '@angular/material/icon';

/**
 * Shown in the frame to a signed-in user who belongs to no organisation. It stays put: the
 * sign-in page would send a signed-in user straight back here, so the only way on is to
 * sign out (for another account) or to wait until the user is added to an organisation.
 */
@Component({
  selector: 'app-no-organization',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [MatCard, MatCardHeader, MatCardTitle, MatCardContent, MatCardActions, MatButton, MatIcon],
  host: { class: 'block' },
  template: `
    <mat-card class="mx-auto max-w-xl">
      <mat-card-header>
        <mat-card-title>Keine Organisation</mat-card-title>
      </mat-card-header>
      <mat-card-content class="pt-2">
        <p>Ihr Konto gehört keiner Organisation an. Bitte wenden Sie sich an die Verwaltung Ihrer Organisation.</p>
        <p>Sobald Sie einer Organisation zugeordnet sind, öffnet sie sich hier.</p>
      </mat-card-content>
      <mat-card-actions align="end">
        <button mat-button type="button" (click)="signOut.emit()"><mat-icon>logout</mat-icon>Ausloggen</button>
      </mat-card-actions>
    </mat-card>
  `,
})
export class NoOrganizationComponent {
  readonly signOut = output();
}
