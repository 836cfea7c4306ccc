import { ChangeDetectionStrategy, Component, computed, inject, input, output } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { FormControl, FormGroup, ReactiveFormsModule, Validators } from '@angular/forms';
import { MatButton } from '@angular/material/button';
import { MatCard, MatCardContent, MatCardFooter, MatCardHeader, MatCardSubtitle, MatCardTitle } from '@angular/material/card';
import { MatOption } from '@angular/material/core';
import { MatDatepicker, MatDatepickerInput, MatDatepickerToggle } from '@angular/material/datepicker';
import { MatFormField, MatLabel, MatSuffix } from '@angular/material/form-field';
import { MatIcon } from '@angular/material/icon';
import { MatInput } from '@angular/material/input';
import { MatProgressBar } from '@angular/material/progress-bar';
import { MatSelect } from '@angular/material/select';
import { MatSnackBar } from '@angular/material/snack-bar';
import { MatTimepicker, MatTimepickerInput, MatTimepickerToggle } from '@angular/material/timepicker';
import { injectQuery } from '@tanstack/angular-query-experimental';
import { map } from 'rxjs';

import { injectFrameOutletData } from '../../core/frame/outlet-data';
import { SendingIndicatorComponent } from '../../core/in-flight/sending-indicator.component';
import { QueryErrorComponent } from '../../core/query-state/query-error.component';
import { NewJournalEntry, systemCategoryId } from '../journal-records';
import { journalQueryKeys } from '../journal-query-keys';
import { JournalService } from '../journal.service';
import { provideEntryDateAdapter } from './entry-date-adapter';
import { customTimeOf, nowToTheMinute } from './entry-time';

/** How long the hint about missing fields stays on screen. */
const hintDurationMs = 3000;

/**
 * A new entry for a journal: category, date and time, text, place and reference. Saving hands
 * the entry to the parent, which checks the write lock and sends it; the form itself sends
 * nothing. It is created anew each time it opens, so it starts from now every time.
 */
@Component({
  // The journal's form keeps the tag it has always had.
  // eslint-disable-next-line @angular-eslint/component-selector
  selector: 'journal-entry-form',
  changeDetection: ChangeDetectionStrategy.OnPush,
  providers: [provideEntryDateAdapter()],
  imports: [
    ReactiveFormsModule,
    MatButton,
    MatCard,
    MatCardHeader,
    MatCardTitle,
    MatCardSubtitle,
    MatCardContent,
    MatCardFooter,
    MatFormField,
    MatLabel,
    MatSuffix,
    MatInput,
    MatSelect,
    MatOption,
    MatDatepicker,
    MatDatepickerInput,
    MatDatepickerToggle,
    MatTimepicker,
    MatTimepickerInput,
    MatTimepickerToggle,
    MatIcon,
    MatProgressBar,
    QueryErrorComponent,
    SendingIndicatorComponent,
  ],
  host: { class: 'block' },
  template: `
    <mat-card>
      <mat-card-header class="mb-4">
        <mat-card-title><h2 class="m-0 text-[length:inherit] font-[inherit]">Eintrag hinzufügen</h2></mat-card-title>
        <mat-card-subtitle>{{ eventName() }}</mat-card-subtitle>
      </mat-card-header>
      @if (categoriesQuery.isPending()) {
        <mat-card-footer>
          <mat-progress-bar mode="indeterminate" aria-label="Kategorien werden geladen" />
        </mat-card-footer>
      } @else if (categoriesQuery.isError()) {
        <mat-card-content>
          <app-query-error message="Fehler beim Laden der Einträge" />
        </mat-card-content>
      } @else {
        <mat-card-content>
          <!-- The form's own submit event must not reach the parent as this component's output. -->
          <form class="flex flex-col gap-4" [formGroup]="entryForm" (ngSubmit)="onSubmit()" (submit)="$event.stopPropagation()">
            <mat-form-field class="w-full">
              <mat-label>Kategorie</mat-label>
              <mat-select formControlName="category">
                @for (category of categories(); track category.id) {
                  <mat-option [value]="category.id" [disabled]="category.id === systemCategoryId">{{ category.name }}</mat-option>
                } @empty {
                  <mat-option disabled>Keine Kategorien gefunden</mat-option>
                }
              </mat-select>
            </mat-form-field>
            <div class="flex flex-wrap gap-4">
              <mat-form-field class="grow basis-[200px]">
                <mat-label>Datum</mat-label>
                <input matInput placeholder="Datum" formControlName="date" [matDatepicker]="datePicker" />
                <mat-datepicker-toggle matIconSuffix [for]="datePicker" />
                <mat-datepicker #datePicker />
              </mat-form-field>
              <mat-form-field class="grow basis-[200px]">
                <mat-label>Zeit</mat-label>
                <input matInput placeholder="Zeit" formControlName="time" [matTimepicker]="timePicker" />
                <mat-timepicker-toggle matIconSuffix [for]="timePicker" />
                <mat-timepicker #timePicker interval="1m" />
              </mat-form-field>
            </div>
            <mat-form-field class="w-full">
              <mat-label>Text</mat-label>
              <textarea matInput rows="5" placeholder="Eintrag" formControlName="text"></textarea>
            </mat-form-field>
            <div class="flex flex-wrap gap-4">
              <mat-form-field class="grow basis-[200px]">
                <mat-label>Ort</mat-label>
                <input matInput placeholder="Ort" formControlName="location" />
              </mat-form-field>
              <mat-form-field class="grow basis-[200px]">
                <mat-label>Referenz</mat-label>
                <input matInput placeholder="Referenz" formControlName="attachment" />
              </mat-form-field>
            </div>
            <div class="flex flex-wrap justify-end gap-2">
              <!-- While the entry is on its way there is nothing to cancel: it runs to its end. -->
              <button mat-button type="button" class="cancel" [disabled]="saving()" (click)="onCancel()">
                <mat-icon>cancel</mat-icon>
                ABBRECHEN
              </button>
              <!-- Keeps the focus while saving (disabledInteractive), so that a second Enter lands here. -->
              <button mat-flat-button type="submit" [disabled]="entryForm.invalid || saving()" [disabledInteractive]="saving()">
                @if (saving()) {
                  <app-sending-indicator matButtonIcon />
                } @else {
                  <mat-icon>edit</mat-icon>
                }
                SPEICHERN
              </button>
            </div>
          </form>
        </mat-card-content>
      }
    </mat-card>
  `,
  styles: `
    .cancel {
      --mat-button-text-label-text-color: var(--mat-sys-error);
      --mat-button-text-state-layer-color: var(--mat-sys-error);
    }
  `,
})
export class JournalEntryFormComponent {
  private readonly journals = inject(JournalService);
  private readonly snackBar = inject(MatSnackBar);
  private readonly outletData = injectFrameOutletData();

  readonly journalID = input.required<number>();
  readonly eventName = input.required<string>();
  /** True while the parent sends the entry: saving again waits for its answer. */
  readonly saving = input(false);
  // The two ways out of the form, as the journal view names them; the form's own native submit
  // event stops at the form (see the template), so the parent hears only this one.
  // eslint-disable-next-line @angular-eslint/no-output-native
  readonly submit = output<NewJournalEntry>();
  // eslint-disable-next-line @angular-eslint/no-output-native
  readonly cancel = output<void>();

  protected readonly systemCategoryId = systemCategoryId;

  readonly entryForm = new FormGroup({
    category: new FormControl<number | null>(null, Validators.required),
    date: new FormControl<Date | null>(new Date(), Validators.required),
    time: new FormControl<Date | null>(nowToTheMinute(), Validators.required),
    text: new FormControl('', { nonNullable: true, validators: Validators.required }),
    location: new FormControl('', { nonNullable: true }),
    attachment: new FormControl('', { nonNullable: true }),
  });

  /**
   * Whether the user has changed anything since the form opened: its date and time start at
   * now, which is nothing the user would lose.
   */
  readonly hasUnsentInput = toSignal(this.entryForm.events.pipe(map(() => this.entryForm.dirty)), {
    initialValue: this.entryForm.dirty,
  });

  readonly categoriesQuery = injectQuery(() => {
    const journalId = this.journalID();
    const organizationId = this.outletData().currentOrgaId;
    return {
      queryKey: journalQueryKeys.categories(journalId),
      queryFn: () => this.journals.getCategories(organizationId as number),
      enabled: !!journalId,
    };
  });

  protected readonly categories = computed(() => this.categoriesQuery.data()?.categories ?? []);

  onSubmit(): void {
    // Enter in a field submits the form too, also while the entry is on its way.
    if (this.saving()) return;
    const { category, date, time, text, location, attachment } = this.entryForm.getRawValue();
    if (this.entryForm.invalid || category === null || date === null || time === null) {
      this.snackBar.open('Bitte füllen Sie alle benötigten Felder aus', 'SCHLIESSEN', { duration: hintDurationMs });
      return;
    }
    this.submit.emit({
      journalId: this.journalID(),
      categoryId: category,
      text,
      location,
      attachment,
      customTime: customTimeOf(date, time),
    });
  }

  onCancel(): void {
    this.cancel.emit();
  }
}
