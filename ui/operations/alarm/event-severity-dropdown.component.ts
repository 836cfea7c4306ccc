import { ChangeDetectionStrategy, Component, computed, input, model } from '@angular/core';
import { MatOption } from '@angular/material/core';
import { MatFormField, MatLabel, MatPrefix } from '@angular/material/form-field';
import { MatIcon } from '@angular/material/icon';
import { MatSelect, MatSelectTrigger } from '@angular/material/select';

import { EventSeverity } from '../../service-api/resources';
import { BadgeComponent } from '../../widgets/badge/badge.component';

/**
 * The choice of an alarm's severity, each shown as its badge. "Kein Schweregrad" is a choice
 * of its own (an alarm without severity), not a way back to an unset box.
 */
@Component({
  // The tag names what it chooses, without a prefix.
  // eslint-disable-next-line @angular-eslint/component-selector
  selector: 'event-severity-dropdown',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [MatFormField, MatLabel, MatPrefix, MatIcon, MatSelect, MatSelectTrigger, MatOption, BadgeComponent],
  host: { class: 'block' },
  template: `
    <mat-form-field appearance="outline" class="w-full">
      <mat-label>Schweregrad</mat-label>
      <mat-icon matPrefix class="ml-3 mr-2">emergency_home</mat-icon>
      <mat-select canSelectNullableOptions [value]="selectedLevel()" (valueChange)="onChange($event)">
        <mat-select-trigger>
          @if (selectedSeverity(); as severity) {
            <tw-badge [icon]="severity.icon" [name]="severity.name" [color]="severity.color" />
          } @else {
            Kein Schweregrad
          }
        </mat-select-trigger>
        <mat-option [value]="null">Kein Schweregrad</mat-option>
        @for (severity of eventSeverities(); track severity.level) {
          <mat-option [value]="severity.level">
            <tw-badge [icon]="severity.icon" [name]="severity.name" [color]="severity.color" />
          </mat-option>
        }
      </mat-select>
    </mat-form-field>
  `,
})
export class EventSeverityDropdownComponent {
  readonly eventSeverities = input.required<EventSeverity[]>();
  /** Bound both ways; every choice is reported as `selectedSeverityChange`. */
  readonly selectedSeverity = model<EventSeverity | null>(null);

  protected readonly selectedLevel = computed(() => this.selectedSeverity()?.level ?? null);

  /** Takes the severity of the chosen level, or none for "Kein Schweregrad". */
  onChange(level: number | null): void {
    const severities = this.eventSeverities();
    if (!severities) return;
    this.selectedSeverity.set(severities.find((severity) => severity.level === level) ?? null);
  }
}
