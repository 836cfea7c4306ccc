import { ChangeDetectionStrategy, Component, computed, DestroyRef, effect, inject, signal, untracked } from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { AbstractControl, FormControl, FormGroup, ReactiveFormsModule, ValidationErrors, Validators } from '@angular/forms';
import { MatAutocomplete, MatAutocompleteTrigger } from '@angular/material/autocomplete';
import { MatButton } from '@angular/material/button';
import { MatCard, MatCardActions, MatCardContent } from '@angular/material/card';
import { MatOption, MatOptionSelectionChange } from '@angular/material/core';
import { MatFormField, MatHint, MatLabel } from '@angular/material/form-field';
import { MatInput } from '@angular/material/input';
import { MatSnackBar } from '@angular/material/snack-bar';
import { injectQuery } from '@tanstack/angular-query-experimental';

import { injectFrameOutletData } from '../../core/frame/outlet-data';
import { RefreshService } from '../../core/frame/refresh.service';
import { TopGuardDirective } from '../../core/frame/top-guard.directive';
import { QueryErrorComponent } from '../../core/query-state/query-error.component';
import { OneAtATime } from '../../core/in-flight/one-at-a-time';
import { SendingIndicatorComponent } from '../../core/in-flight/sending-indicator.component';
import { QueryPendingComponent } from '../../core/query-state/query-pending.component';
import { HoldsUnsentInput } from '../../core/unsent-input/unsent-input';
import { RbacService } from '../../core/user/rbac.service';
import { AlarmApiService } from '../../service-api/alarm-api.service';
import { EventService } from '../../service-api/event.service';
import { Alarm, Event, EventSeverity } from '../../service-api/resources';
import { operationsQueryKeys } from '../query-keys';
import { formAfterSent } from './after-sent';
import { AutoResizeDirective } from './auto-resize.directive';
import { AlarmFormValue, buildAlarm, holdsInput } from './build-alarm';
import { EventSeverityDropdownComponent } from './event-severity-dropdown.component';
import { UnitGridComponent } from './unit-grid.component';
import { groupUnits, UnitGroup } from './unit-groups';

/** What the user's roles must grant in the organisation, all three, to alarm units. */
const requiredAccesses = [
  { service: 'unit', methods: ['get'] },
  { service: 'event', methods: ['get'] },
  { service: 'alarm', methods: ['post'] },
] as const;

const snackBarAction = 'SCHLIESSEN';
const snackBarDurationMs = 3000;
const noUnits: readonly number[] = [];
const germanNames = new Intl.Collator('de');

/** An event is named by the field's text (without surrounding spaces) or chosen from the open ones. */
function eventNamedOrChosen(form: AbstractControl): ValidationErrors | null {
  const { newEventName, selectedEventId } = form.value as AlarmFormValue;
  return (newEventName ?? '').trim() !== '' || selectedEventId !== null ? null : { event: 'missing' };
}

/**
 * Alarming units for an event: the dispatcher chooses units, names a new event or takes an
 * open one, may set a severity, writes the alarm text and sends the alarm. Only for users who
 * may read units and events and send alarms in the organisation.
 */
@Component({
  selector: 'app-alarm',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [
    ReactiveFormsModule,
    MatCard,
    MatCardContent,
    MatCardActions,
    MatButton,
    MatFormField,
    MatLabel,
    MatHint,
    MatInput,
    MatAutocomplete,
    MatAutocompleteTrigger,
    MatOption,
    QueryPendingComponent,
    QueryErrorComponent,
    SendingIndicatorComponent,
    TopGuardDirective,
    AutoResizeDirective,
    EventSeverityDropdownComponent,
    UnitGridComponent,
  ],
  host: { class: 'home-container' },
  template: `
    @if (hasAuthorization.isPending()) {
      <app-query-pending class="w-full flex-1" />
    } @else if (hasAuthorization.isError()) {
      <app-query-error message="Fehler bei der Autorisierung." />
    } @else if (!hasAuthorization.data()) {
      <app-query-error message="Sie verfügen nicht über die benötigten Berechtigungen, um Alarme auszulösen." />
    } @else {
      <div class="min-h-0 flex-1 overflow-y-auto" topGuard>
        <mat-card>
          <!-- No form element: Enter in a field must never send an alarm by itself. -->
          <div [formGroup]="alarmForm">
            <mat-card-content class="flex flex-col gap-4 pt-4">
              @if (unitsQuery.data(); as groups) {
                <app-unit-grid [groups]="groups" [selected]="selectedUnitSet()" (unitToggle)="toggleUnitSelection($event)" />
              } @else {
                <app-query-pending class="h-12 w-full" tone="surface-container-high" />
              }

              @if (openEventQuery.isPending()) {
                <app-query-pending class="h-12 w-full" tone="surface-container-high" />
              } @else {
                <mat-form-field class="w-full">
                  <mat-label>Ereignis</mat-label>
                  <input
                    matInput
                    formControlName="newEventName"
                    placeholder="Ereignis"
                    maxlength="128"
                    autocomplete="off"
                    [matAutocomplete]="suggestions"
                    (input)="setSelectedEventId(null)"
                  />
                  <mat-autocomplete #suggestions="matAutocomplete">
                    @for (event of filteredEvents(); track event.id) {
                      <mat-option [value]="event.name" (onSelectionChange)="onSuggestionChosen($event, event)">{{ event.name }}</mat-option>
                    }
                  </mat-autocomplete>
                  <mat-hint align="end">{{ eventNameLength() }} / 128</mat-hint>
                </mat-form-field>
              }

              @if (severityQuery.data(); as severities) {
                <event-severity-dropdown
                  [eventSeverities]="severities"
                  [selectedSeverity]="formValue().selectedSeverity"
                  (selectedSeverityChange)="chooseSeverity($event)"
                />
              } @else {
                <app-query-pending class="h-12 w-full" tone="surface-container-high" />
              }

              <mat-form-field class="w-full">
                <mat-label>Alarmtext</mat-label>
                <textarea
                  matInput
                  autoResize
                  formControlName="alarmText"
                  rows="4"
                  maxlength="960"
                  placeholder="Geben Sie den Alarmtext ein"
                ></textarea>
                <mat-hint align="end">{{ alarmTextLength() }} / 960</mat-hint>
              </mat-form-field>
            </mat-card-content>
            <mat-card-actions align="end">
              <!-- While the alarm is on its way the button keeps the focus (disabledInteractive), so that a
                   second Enter lands on it and is refused, and Enter sends again after a failure. -->
              <button
                mat-flat-button
                type="button"
                [disabled]="!formValid() || sending.running()"
                [disabledInteractive]="sending.running()"
                (click)="triggerAlarm()"
              >
                @if (sending.running()) {
                  <app-sending-indicator matButtonIcon />
                }
                ALARM AUSLÖSEN
              </button>
            </mat-card-actions>
          </div>
        </mat-card>
      </div>
    }
  `,
})
export class AlarmUnitsComponent implements HoldsUnsentInput {
  private readonly rbac = inject(RbacService);
  private readonly alarmApi = inject(AlarmApiService);
  private readonly events = inject(EventService);
  private readonly snackBar = inject(MatSnackBar);
  private readonly outletData = injectFrameOutletData();

  /** The current organisation; null (or the 0 of the start) while there is none. */
  readonly currentOrgaId = computed(() => this.outletData().currentOrgaId);
  private readonly hasOrganization = computed(() => !!this.currentOrgaId());

  readonly alarmForm = new FormGroup(
    {
      selectedUnits: new FormControl<number[] | null>([], Validators.required),
      newEventName: new FormControl<string | null>('', Validators.required),
      selectedEventId: new FormControl<number | null>(null),
      selectedSeverity: new FormControl<EventSeverity | null>(null),
      alarmText: new FormControl<string | null>('', Validators.required),
    },
    { validators: eventNamedOrChosen },
  );

  /** The form as the template reads it, renewed on every change of the form. */
  protected readonly formValue = signal<AlarmFormValue>(this.alarmForm.getRawValue());
  protected readonly formValid = signal(this.alarmForm.valid);

  readonly hasAuthorization = injectQuery(() => {
    const organizationId = this.currentOrgaId();
    return {
      queryKey: operationsQueryKeys.alarmAccess(organizationId),
      queryFn: () => this.mayAlarm(organizationId!),
      enabled: this.hasOrganization(),
    };
  });

  private readonly authorised = computed(() => this.hasAuthorization.data() === true);
  /** The lists are read only for a user who may alarm here. */
  readonly areQueriesEnabled = computed(() => this.hasOrganization() && this.authorised());

  readonly unitsQuery = injectQuery(() => {
    const organizationId = this.currentOrgaId();
    return {
      queryKey: operationsQueryKeys.alarmUnitGroups(organizationId, this.authorised()),
      queryFn: () => this.readUnitGroups(organizationId!),
      enabled: this.areQueriesEnabled(),
    };
  });

  readonly openEventQuery = injectQuery(() => {
    const organizationId = this.currentOrgaId();
    return {
      queryKey: operationsQueryKeys.openEvents(organizationId, this.authorised()),
      queryFn: () => this.readOpenEvents(organizationId!),
      enabled: this.areQueriesEnabled(),
    };
  });

  readonly severityQuery = injectQuery(() => {
    const organizationId = this.currentOrgaId();
    return {
      queryKey: operationsQueryKeys.severities(organizationId, this.authorised()),
      queryFn: () => this.readSeverities(organizationId!),
      enabled: this.areQueriesEnabled(),
    };
  });

  /** The same list as long as the choice of units stays, so typing elsewhere leaves the grid alone. */
  private readonly selectedUnits = computed(() => this.formValue().selectedUnits ?? noUnits);
  protected readonly selectedUnitSet = computed<ReadonlySet<number>>(() => new Set(this.selectedUnits()));

  /** The open events whose name holds the event field's text; all of them while it is blank. */
  readonly filteredEvents = computed(() => {
    const events = this.openEventQuery.data() ?? [];
    const wanted = (this.formValue().newEventName ?? '').trim().toLowerCase();
    return wanted === '' ? events : events.filter((event) => event.name.toLowerCase().includes(wanted));
  });

  /** The alarm on its way: a second press sends nothing until its answer is in. */
  readonly sending = new OneAtATime();

  /** Whatever the form holds is unsent: a sent alarm and a change of organisation empty it. */
  readonly hasUnsentInput = computed(() => holdsInput(this.formValue()));

  protected readonly eventNameLength = computed(() => (this.formValue().newEventName ?? '').length);
  protected readonly alarmTextLength = computed(() => (this.formValue().alarmText ?? '').length);

  constructor() {
    this.alarmForm.valueChanges.pipe(takeUntilDestroyed()).subscribe(() => {
      this.formValue.set(this.alarmForm.getRawValue());
      this.formValid.set(this.alarmForm.valid);
    });
    // What was chosen in one organisation means nothing in another.
    effect(() => {
      this.currentOrgaId();
      untracked(() => this.alarmForm.reset());
    });
    inject(RefreshService).onRefresh(inject(DestroyRef), () => this.refresh());
  }

  /** Chooses the unit, or unchooses it if it was chosen; the list keeps the order of choosing. */
  toggleUnitSelection(unitId: number): void {
    const control = this.alarmForm.controls.selectedUnits;
    const chosen = control.value;
    if (chosen === null) control.setValue([unitId]);
    else if (chosen.includes(unitId)) control.setValue(chosen.filter((id) => id !== unitId));
    else control.setValue([...chosen, unitId]);
    control.markAsDirty();
  }

  isUnitSelected(unitId: number): boolean {
    return this.selectedUnitSet().has(unitId);
  }

  protected chooseSeverity(severity: EventSeverity | null): void {
    this.alarmForm.controls.selectedSeverity.setValue(severity);
    this.alarmForm.controls.selectedSeverity.markAsDirty();
  }

  setSelectedEventId(eventId: number | null): void {
    this.alarmForm.controls.selectedEventId.setValue(eventId);
  }

  /**
   * A suggestion taken by a click, or by the keyboard (arrows and Enter), joins its open event
   * until the field is edited again. Without the keyboard's way an open event could not be
   * joined without a mouse, and its name would open a second event of the same name.
   */
  protected onSuggestionChosen(change: MatOptionSelectionChange, event: Event): void {
    if (change.isUserInput && change.source.selected) this.setSelectedEventId(event.id);
  }

  /** The request the form stands for; undefined while it is incomplete or no organisation is current. */
  buildAlarm(): Alarm | undefined {
    return buildAlarm(this.alarmForm.getRawValue(), this.currentOrgaId());
  }

  /**
   * Sends the alarm and says how it went; only a sent alarm empties the form, and only of what
   * was sent: the form stays editable meanwhile, and what the user typed or chose for the next
   * alarm must survive the answer to this one. A press while an alarm is on its way sends
   * nothing: a second alarm would reach the people a second time.
   */
  triggerAlarm(): Promise<void> {
    return this.sending.run(async () => {
      const sent = this.alarmForm.getRawValue();
      const alarm = buildAlarm(sent, this.currentOrgaId());
      if (!alarm) return;
      const accepted = await this.alarmApi.createAlarm(alarm);
      const message = accepted ? 'Alarm erfolgreich ausgelöst!' : 'Fehler beim Auslösen des Alarms.';
      this.snackBar.open(message, snackBarAction, { duration: snackBarDurationMs });
      if (accepted) this.emptyWhatWasSent(sent);
    });
  }

  /** Resets only the controls whose value the sent alarm took; the others keep their state. */
  private emptyWhatWasSent(sent: AlarmFormValue): void {
    const now = this.alarmForm.getRawValue();
    const after = formAfterSent(sent, now);
    for (const name of Object.keys(after) as (keyof AlarmFormValue)[]) {
      if (after[name] !== now[name]) (this.alarmForm.controls[name] as AbstractControl).reset(after[name]);
    }
  }

  /** Pull-to-refresh: the lists one after the other; each read settles, also when it fails. */
  async refresh(): Promise<void> {
    if (!this.areQueriesEnabled()) return;
    await this.unitsQuery.refetch();
    await this.openEventQuery.refetch();
    await this.severityQuery.refetch();
  }

  private async mayAlarm(organizationId: number): Promise<boolean> {
    const granted = await Promise.all(
      requiredAccesses.map(({ service, methods }) => this.rbac.hasRoleForAuthorization(service, methods, organizationId)),
    );
    return granted.every(Boolean);
  }

  /** Units before categories; a failed read offers no units rather than an error. */
  private async readUnitGroups(organizationId: number): Promise<UnitGroup[]> {
    try {
      const { units } = await this.alarmApi.getUnits(organizationId);
      const { unitCategories } = await this.alarmApi.getUnitCategories(organizationId);
      return groupUnits(units, unitCategories, organizationId);
    } catch (error) {
      console.error('Failed to fetch units:', error);
      return [];
    }
  }

  private async readOpenEvents(organizationId: number): Promise<Event[]> {
    try {
      const events = await this.events.getOpenEvents(organizationId);
      return [...events].sort((a, b) => germanNames.compare(a.name, b.name));
    } catch (error) {
      console.error('Failed to fetch open events:', error);
      return [];
    }
  }

  private async readSeverities(organizationId: number): Promise<EventSeverity[]> {
    try {
      const severities = await this.alarmApi.getSeverities(organizationId);
      return [...severities].sort((a, b) => a.level - b.level);
    } catch (error) {
      console.error('Failed to fetch severities:', error);
      return [];
    }
  }
}
