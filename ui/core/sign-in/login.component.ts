import { CdkCopyToClipboard } from '@angular/cdk/clipboard';
import { NgOptimizedImage } from '@angular/common';
import {
  afterNextRender,
  ChangeDetectionStrategy,
  Component,
  effect,
  ElementRef,
  inject,
  Injector,
  signal,
  untracked,
  viewChild,
} from '@angular/core';
import { FormControl, FormGroup, ReactiveFormsModule } from '@angular/forms';
import { MatButton } from '@angular/material/button';
import { MatCard, MatCardActions, MatCardContent } from '@angular/material/card';
import { MatFormField, MatHint, MatLabel } from '@angular/material/form-field';
import { MatIcon } from '@angular/material/icon';
import { MatInput } from '@angular/material/input';
import { Router } from '@angular/router';

import { AuthService } from '../auth/auth.service';
import { PLATFORM } from '../shell/platform';
import { StorageService } from '../storage/storage.service';
import { NoticeService } from './notice.service';
import { serviceAddressValidator } from '../service-address';

/** The sign-in page: starts the sign-in and, in the program, lets the user choose another server. */
@Component({
  selector: 'app-login',
  imports: [
    ReactiveFormsModule,
    NgOptimizedImage,
    CdkCopyToClipboard,
    MatButton,
    MatCard,
    MatCardActions,
    MatCardContent,
    MatFormField,
    MatHint,
    MatIcon,
    MatInput,
    MatLabel,
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'flex h-full w-full flex-col items-center justify-center gap-4 p-4' },
  template: `
    <mat-card class="w-full max-w-[28rem]">
      <mat-card-content class="flex flex-col gap-4">
        <img ngSrc="assets/logo_long.svg" width="240" height="80" alt="Tarnwell" priority class="self-center" />

        @if (auth.signInServiceUnreachable()) {
          <p role="alert" class="m-0 rounded-lg bg-error-container p-4 text-sm text-on-error-container">
            {{ unreachableMessage }}
          </p>
        }

        @if (!showCustomURLInput()) {
          @if (baseURL(); as url) {
            <div
              class="flex items-start gap-2 rounded-lg border border-yellow-500 bg-yellow-50 p-4 text-sm text-yellow-800 dark:bg-yellow-900 dark:text-yellow-100"
            >
              <mat-icon aria-hidden="true">warning</mat-icon>
              <div>
                <p class="m-0 font-bold">Sie verwenden einen eigenen Server!</p>
                <p class="m-0 break-all">URL: {{ url }}</p>
              </div>
            </div>
          }
          <p class="m-0">
            Alarmieren Sie QuickActions und Einheiten. Behalten Sie Status, Standort &amp; Verfügbarkeiten im Blick und
            pflegen Sie Einsatztagebücher.
          </p>
          <button mat-flat-button class="w-full" (click)="oidcLogin()">
            <mat-icon svgIcon="tw" />
            Mit Tarnwell anmelden
          </button>
          @if (auth.unopenedSignInAddress(); as address) {
            <div
              role="alert"
              class="flex flex-col gap-2 rounded-lg bg-surface-container-highest p-4 text-sm text-on-surface"
            >
              <p class="m-0 font-bold">Der Browser konnte nicht geöffnet werden.</p>
              <p class="m-0">Öffnen Sie diese Adresse in einem Browser, um sich anzumelden:</p>
              <p class="unopened-address m-0 select-all break-all font-mono text-xs">{{ address }}</p>
              <button
                mat-stroked-button
                class="self-start"
                [cdkCopyToClipboard]="address"
                (cdkCopyToClipboardCopied)="addressCopied($event)"
              >
                <mat-icon>content_copy</mat-icon>
                Adresse kopieren
              </button>
            </div>
          }
        } @else {
          <p class="m-0">Tragen Sie die URL der Instanz ein, zu welcher Sie sich verbinden möchten.</p>
          <form [formGroup]="customURLFormGroup" (ngSubmit)="saveCustomUrl()">
            <mat-form-field class="w-full">
              <mat-label>URL</mat-label>
              <input #urlField matInput type="url" formControlName="url" />
              <mat-hint align="end">Format: {{ defaultAddress }}</mat-hint>
            </mat-form-field>
          </form>
        }
      </mat-card-content>
      @if (showCustomURLInput()) {
        <mat-card-actions class="flex justify-between">
          <button mat-button class="text-yellow-700! dark:text-yellow-300!" (click)="setCustomURLInput(false)">
            <mat-icon>arrow_back</mat-icon>
            Zurück
          </button>
          <button mat-flat-button [disabled]="customURLFormGroup.invalid" (click)="saveCustomUrl()">
            <mat-icon>save</mat-icon>
            Speichern
          </button>
        </mat-card-actions>
      }
    </mat-card>

    @if (requiresCustomURLInput && !showCustomURLInput()) {
      <button #customServerButton mat-button (click)="setCustomURLInput(true)">Eigenen Server verwenden</button>
    }
  `,
})
export class LoginComponent {
  protected readonly auth = inject(AuthService);
  private readonly storage = inject(StorageService);
  private readonly notice = inject(NoticeService);

  protected readonly unreachableMessage =
    'Der Anmeldedienst ist nicht erreichbar. Bitte prüfen Sie die Serveradresse oder versuchen Sie es später erneut.';
  protected readonly defaultAddress = this.storage.BASE_URL;

  /** Only where the user chooses the service (the program) may the server change. */
  readonly requiresCustomURLInput = inject(PLATFORM).userChoosesService;
  readonly showCustomURLInput = signal(false);
  /** The stored service address when it is not the default one. */
  readonly baseURL = signal<string | null>(null);
  readonly customURLFormGroup = new FormGroup({
    url: new FormControl('', { nonNullable: true, validators: serviceAddressValidator() }),
  });

  private readonly injector = inject(Injector);
  private readonly urlField = viewChild<ElementRef<HTMLElement>>('urlField');
  private readonly customServerButton = viewChild('customServerButton', { read: ElementRef<HTMLElement> });

  constructor() {
    // A sign-in kept through a network failure comes back by itself once a retried refresh
    // works: the user need not sign in again.
    const router = inject(Router);
    effect(() => {
      if (this.auth.receivedTokens() === 0 || !untracked(() => this.auth.hasValidAccessToken())) return;
      void router.navigate(['']);
    });
    // Once at creation and whenever the form opens or closes.
    effect(() => {
      this.showCustomURLInput();
      this.readStoredAddress().catch((error: unknown) => console.error('Failed to read the service address:', error));
    });
  }

  setCustomURLInput(open: boolean): void {
    if (open === this.showCustomURLInput()) return;
    this.showCustomURLInput.set(open);
    // The button that was pressed goes away with the switch; the focus moves on to what
    // replaces it rather than falling back to the start of the page.
    afterNextRender(() => (open ? this.urlField() : this.customServerButton())?.nativeElement.focus(), {
      injector: this.injector,
    });
  }

  oidcLogin(): void {
    this.auth.login().catch((error: unknown) => console.error('Error during OIDC login:', error));
  }

  addressCopied(copied: boolean): void {
    if (copied) this.notice.info('Adresse kopiert', 'OK');
    else this.notice.error('Die Adresse konnte nicht kopiert werden. Bitte markieren und kopieren Sie sie.', 'OK');
  }

  async saveCustomUrl(): Promise<void> {
    if (!this.requiresCustomURLInput || this.customURLFormGroup.invalid) return;
    const address = this.customURLFormGroup.controls.url.value || this.storage.BASE_URL;
    try {
      await this.auth.init(address);
    } catch (error) {
      console.error('Error during OIDC login:', error);
      this.notice.error('Fehler beim Einrichten der OIDC-Verbindung.', 'OK');
      return;
    }
    void this.storage.setBaseURL(address);
    this.notice.info('URL erfolgreich gespeichert', 'Verstanden');
    this.setCustomURLInput(false);
  }

  private async readStoredAddress(): Promise<void> {
    const [address, isDefault] = await Promise.all([this.storage.getBaseUrl(), this.storage.isDefaultBaseUrl()]);
    this.customURLFormGroup.controls.url.setValue(address);
    this.baseURL.set(isDefault ? null : address);
  }
}
