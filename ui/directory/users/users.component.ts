import { COMMA, ENTER } from '@angular/cdk/keycodes';
import { NgTemplateOutlet } from '@angular/common';
import { ChangeDetectionStrategy, Component, computed, DestroyRef, ElementRef, inject, linkedSignal, viewChild } from '@angular/core';
import { MatAutocomplete, MatAutocompleteSelectedEvent, MatAutocompleteTrigger } from '@angular/material/autocomplete';
import { MatCard } from '@angular/material/card';
import { MatChipGrid, MatChipInput, MatChipInputEvent, MatChipRemove, MatChipRow } from '@angular/material/chips';
import { MatOption } from '@angular/material/core';
import {
  MatAccordion,
  MatExpansionPanel,
  MatExpansionPanelContent,
  MatExpansionPanelHeader,
  MatExpansionPanelTitle,
} from '@angular/material/expansion';
import { MatFormField, MatLabel, MatSuffix } from '@angular/material/form-field';
import { MatIcon } from '@angular/material/icon';
import { MatList, MatListItem } from '@angular/material/list';
import { injectQuery } from '@tanstack/angular-query-experimental';

import { AvatarComponent } from '../../core/frame/avatar.component';
import { injectFrameOutletData } from '../../core/frame/outlet-data';
import { RefreshService } from '../../core/frame/refresh.service';
import { TopGuardDirective } from '../../core/frame/top-guard.directive';
import { QueryErrorComponent } from '../../core/query-state/query-error.component';
import { QueryPendingComponent } from '../../core/query-state/query-pending.component';
import { UserService } from '../../core/user/user.service';
import { LabelService } from '../../service-api/label.service';
import { Label, LabelType } from '../../service-api/resources';
import { CountedToggle, CountedToggleGroupComponent } from '../../widgets/counted-toggle-group/counted-toggle-group.component';
import { LabelComponent } from '../../widgets/label/label.component';
import { directoryQueryKeys } from '../directory-query-keys';
import {
  assignedLabels,
  filterUsersByLabels,
  labelForEntry,
  labelSuggestions,
  pausedLabels,
  resolveChosenLabels,
  unchosenLabels,
} from './label-filter';
import { loadParticipants, usersOfTab, UsersTab } from './participants';

/**
 * The organisation's participants by availability, narrowed to those whom every chosen label
 * concerns. Each participant opens to show the labels that apply to them and those they have
 * paused; a click on one of these labels adds it to the filter. The screen only reads.
 */
@Component({
  selector: 'app-users',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [
    NgTemplateOutlet,
    CountedToggleGroupComponent,
    MatFormField,
    MatLabel,
    MatSuffix,
    MatChipGrid,
    MatChipRow,
    MatChipRemove,
    MatChipInput,
    MatAutocomplete,
    MatAutocompleteTrigger,
    MatOption,
    MatIcon,
    MatCard,
    MatAccordion,
    MatExpansionPanel,
    MatExpansionPanelHeader,
    MatExpansionPanelTitle,
    MatExpansionPanelContent,
    MatList,
    MatListItem,
    AvatarComponent,
    LabelComponent,
    QueryErrorComponent,
    QueryPendingComponent,
    TopGuardDirective,
  ],
  host: { class: 'home-container' },
  styles: `
    .label-field {
      flex: none;
      width: 100%;
    }
    .panel-title {
      display: flex;
      align-items: center;
      gap: 0.75rem;
    }
    .panel-body {
      padding-left: 2rem;
    }
    .label-row {
      display: flex;
      flex-wrap: wrap;
      gap: 0.5rem;
    }
    .paused {
      margin-top: 2rem;
    }
    .label-button {
      padding: 0;
      border: none;
      background: none;
      cursor: pointer;
      font: inherit;
    }
    .label-button:focus-visible {
      outline: 3px solid var(--mat-sys-primary);
      outline-offset: 2px;
    }
  `,
  template: `
    @if (usersQuery.isPending()) {
      <app-query-pending class="w-full flex-1" tone="surface-container" />
    } @else if (usersQuery.isError()) {
      <app-query-error class="w-full flex-1 animate-pulse" message="Die Teilnehmer konnten nicht geladen werden." [textShown]="false" />
    } @else if (usersQuery.data(); as participants) {
      <app-counted-toggle-group ariaLabel="Teilnehmer nach Verfügbarkeit" [toggles]="tabToggles()" [(value)]="tab" />

      <mat-form-field class="label-field" subscriptSizing="dynamic">
        <mat-label>Labelfilter...</mat-label>
        <mat-chip-grid #chipGrid aria-label="Gewählte Labels">
          @for (label of labels(); track label.name) {
            <mat-chip-row (removed)="removeLabel(label)">
              <tw-label [name]="label.name" [color]="label.color" [pauseable]="label.pauseableUsers !== null" />
              <button type="button" matChipRemove [attr.aria-label]="label.name + ' entfernen'">
                <mat-icon>cancel</mat-icon>
              </button>
            </mat-chip-row>
          }
        </mat-chip-grid>
        <input
          #labelInput
          [matChipInputFor]="chipGrid"
          [matChipInputSeparatorKeyCodes]="separatorKeyCodes"
          [matAutocomplete]="suggestions"
          [value]="currentInput()"
          (matChipInputTokenEnd)="addLabelWithEvent($event)"
          (input)="currentInput.set(labelInput.value)"
        />
        <mat-icon matSuffix>search</mat-icon>
        <mat-autocomplete #suggestions="matAutocomplete" [displayWith]="noText" (optionSelected)="selectedLabel($event)">
          @for (label of filteredAssignedLabels(); track label.name) {
            <mat-option [value]="label">
              <tw-label [name]="label.name" [color]="label.color" [pauseable]="label.pauseableUsers !== null" />
            </mat-option>
          }
        </mat-autocomplete>
      </mat-form-field>

      <div class="min-h-0 flex-1 overflow-y-auto" topGuard>
        <mat-card>
          @if (filteredUsers().length > 0) {
            <mat-accordion displayMode="flat">
              @for (user of filteredUsers(); track user.id) {
                @let userLabels = participants.userLabelMap.get(user.id) ?? [];
                <mat-expansion-panel>
                  <mat-expansion-panel-header>
                    <mat-panel-title class="panel-title">
                      <avatar
                        size="small"
                        [userSlug]="userService.userSlug(user)"
                        [userAvatarURL]="user.avatarURL ?? ''"
                        [showStatus]="false"
                      />
                      <span>{{ userService.formatDisplayName(user) }}</span>
                    </mat-panel-title>
                  </mat-expansion-panel-header>
                  <ng-template matExpansionPanelContent>
                    <div class="panel-body">
                      <div class="label-row">
                        @for (label of assignedLabels(userLabels, user.id); track label.name) {
                          <ng-container *ngTemplateOutlet="labelButton; context: { $implicit: label }" />
                        }
                      </div>
                      @if (hasOnePauseableLabel(user.id)) {
                        <div class="paused">
                          <p>Pausierte Labels:</p>
                          <div class="label-row">
                            @for (label of pausedLabels(userLabels, user.id); track label.name) {
                              <ng-container *ngTemplateOutlet="labelButton; context: { $implicit: label }" />
                            } @empty {
                              <span>Keine Labels pausiert</span>
                            }
                          </div>
                        </div>
                      }
                    </div>
                  </ng-template>
                </mat-expansion-panel>
              }
            </mat-accordion>
          } @else {
            <mat-list>
              <mat-list-item [disabled]="true">Keine Teilnehmer vorhanden</mat-list-item>
            </mat-list>
          }
        </mat-card>
      </div>
    }

    <ng-template #labelButton let-label>
      <button type="button" class="label-button" [attr.aria-label]="'Nach ' + label.name + ' filtern'" (click)="addLabel(label)">
        <tw-label fontSize="80%" [name]="label.name" [color]="label.color" [pauseable]="label.pauseableUsers !== null" />
      </button>
    </ng-template>
  `,
})
export class UsersComponent {
  protected readonly userService = inject(UserService);
  private readonly labelService = inject(LabelService);
  private readonly outletData = injectFrameOutletData();
  private readonly labelInput = viewChild<ElementRef<HTMLInputElement>>('labelInput');

  protected readonly separatorKeyCodes = [ENTER, COMMA];
  protected readonly assignedLabels = assignedLabels;
  protected readonly pausedLabels = pausedLabels;
  /** The input keeps what is typed, never the name of a chosen suggestion. */
  protected readonly noText = () => '';

  readonly currentOrgaId = computed(() => this.outletData().currentOrgaId);
  // The route is reused when the organisation changes, so the screen starts afresh by itself:
  // labels belong to an organisation, and a filter carried over would hide the new one's people.
  readonly tab = linkedSignal<number | null, UsersTab>({ source: this.currentOrgaId, computation: () => UsersTab.AVAILABLE });
  /** The names of the chosen filter labels, in the order chosen. */
  readonly chosenLabelNames = linkedSignal<number | null, string[]>({ source: this.currentOrgaId, computation: () => [] });
  readonly currentInput = linkedSignal<number | null, string>({ source: this.currentOrgaId, computation: () => '' });

  readonly usersQuery = injectQuery(() => {
    const organizationId = this.currentOrgaId();
    return {
      queryKey: directoryQueryKeys.users(organizationId),
      queryFn: () =>
        loadParticipants(
          () => this.userService.getUsersInOrganization(organizationId!),
          () => this.labelService.getAllLabels(organizationId!, LabelType.ALL),
        ),
      enabled: !!organizationId,
    };
  });

  /** The chosen filter labels as the latest read has them. */
  readonly labels = computed(() => resolveChosenLabels(this.chosenLabelNames(), this.usersQuery.data()?.labels ?? []));
  readonly allLabels = computed(() => unchosenLabels(this.usersQuery.data()?.labels ?? [], this.labels()));
  readonly filteredAssignedLabels = computed(() => labelSuggestions(this.allLabels(), this.currentInput()));
  readonly tabToggles = computed<readonly CountedToggle<UsersTab>[]>(() => {
    const participants = this.usersQuery.data();
    return [
      { value: UsersTab.AVAILABLE, label: ' Verfügbar ', count: participants?.availableUsersLength ?? null },
      { value: UsersTab.NOT_AVAILABLE, label: ' Abwesend ', count: participants?.notAvailableUsersLength ?? null },
      { value: UsersTab.IN_EVENT, label: ' Im Ereignis ', count: participants?.inEventUsersLength ?? null },
    ];
  });
  readonly users = computed(() => usersOfTab(this.usersQuery.data()?.users ?? [], this.tab()));
  readonly filteredUsers = computed(() => filterUsersByLabels(this.users(), this.labels()));

  constructor() {
    inject(RefreshService).onRefresh(inject(DestroyRef), () => this.usersQuery.refetch());
  }

  /** Enter or a comma chooses the label named exactly like the typed text; otherwise the text stays. */
  addLabelWithEvent(event: MatChipInputEvent): void {
    const label = labelForEntry(this.allLabels(), event.value);
    if (!label) return;
    this.chosenLabelNames.update((names) => [...names, label.name]);
    this.currentInput.set('');
    event.chipInput.clear();
  }

  selectedLabel(event: MatAutocompleteSelectedEvent): void {
    this.addLabel(event.option.value as Label);
    this.currentInput.set('');
    const input = this.labelInput()?.nativeElement;
    if (input) input.value = '';
    event.option.deselect();
  }

  addLabel(label: Label): void {
    if (!this.chosenLabelNames().includes(label.name)) this.chosenLabelNames.update((names) => [...names, label.name]);
  }

  removeLabel(label: Label): void {
    this.chosenLabelNames.update((names) => names.filter((name) => name !== label.name));
  }

  /** Whether any label of the organisation may be paused by the participant. */
  hasOnePauseableLabel(userId: number): boolean {
    return (this.usersQuery.data()?.labels ?? []).some((label) => (label.pauseableUsers ?? []).includes(userId));
  }
}
