import { ChangeDetectionStrategy, Component, computed, DestroyRef, inject, signal } from '@angular/core';
import { MatCard } from '@angular/material/card';
import { MatRipple } from '@angular/material/core';
import { MatDialog } from '@angular/material/dialog';
import {
  MatAccordion,
  MatExpansionPanel,
  MatExpansionPanelContent,
  MatExpansionPanelHeader,
  MatExpansionPanelTitle,
} from '@angular/material/expansion';
import { MatIcon } from '@angular/material/icon';
import { MatProgressBar } from '@angular/material/progress-bar';
import { MatSnackBar } from '@angular/material/snack-bar';
import { injectQuery } from '@tanstack/angular-query-experimental';
import { firstValueFrom } from 'rxjs';

import { blackText, colouredLook } from '../../core/colour/text-colour';
import { injectFrameOutletData } from '../../core/frame/outlet-data';
import { RefreshService } from '../../core/frame/refresh.service';
import { TopGuardDirective } from '../../core/frame/top-guard.directive';
import { QuickAction } from '../../core/organization/organization';
import { OrganizationService } from '../../core/organization/organization.service';
import { QueryErrorComponent } from '../../core/query-state/query-error.component';
import { QueryPendingComponent } from '../../core/query-state/query-pending.component';
import { AlarmApiService } from '../../service-api/alarm-api.service';
import { ConfirmDialogComponent, ConfirmDialogData } from '../../widgets/confirm-dialog/confirm-dialog.component';
import { operationsQueryKeys } from '../query-keys';
import { accordionPanels, groupQuickActions } from './quick-action-groups';

/** How long the outcome of setting a quick action off stays on screen. */
const messageDurationMs = 3000;

/**
 * The organisation's prepared quick actions as coloured cards, grouped by category in
 * collapsible panels. A card asks for confirmation and then sets its alarm off; the card shows
 * a progress bar, and the confirmation a spinner, while its alarm is on its way.
 */
@Component({
  selector: 'app-quick-actions',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [
    MatCard,
    MatAccordion,
    MatExpansionPanel,
    MatExpansionPanelHeader,
    MatExpansionPanelTitle,
    MatExpansionPanelContent,
    MatIcon,
    MatRipple,
    MatProgressBar,
    QueryPendingComponent,
    QueryErrorComponent,
    TopGuardDirective,
  ],
  host: { class: 'home-container' },
  styles: `
    .quick-action {
      position: relative;
      display: flex;
      align-items: center;
      gap: 1rem;
      width: 100%;
      min-height: 4.5rem;
      padding: 1rem;
      overflow: hidden;
      border: none;
      border-radius: var(--mat-sys-corner-medium);
      cursor: pointer;
      text-align: left;
      font: var(--mat-sys-title-medium);
      letter-spacing: var(--mat-sys-title-medium-tracking);
    }
    .quick-action:focus-visible {
      outline: 3px solid var(--mat-sys-primary);
      outline-offset: 2px;
    }
    .card-icon {
      flex: none;
      width: 36px;
      height: 36px;
      font-size: 36px;
      line-height: 36px;
    }
    .card-progress {
      position: absolute;
      inset: auto 0 0 0;
    }
  `,
  template: `
    <div class="min-h-0 flex-1 overflow-y-auto" topGuard>
      @if (quickActionsQuery.isPending()) {
        <app-query-pending class="h-12 w-full" tone="surface-container-high" />
      } @else if (quickActionsQuery.isError()) {
        <app-query-error />
      } @else {
        <mat-card>
          <mat-accordion displayMode="flat" [multi]="true">
            @for (panel of panels(); track panel.id) {
              <mat-expansion-panel [expanded]="panel.startsOpen" [disabled]="panel.empty" [hideToggle]="panel.empty">
                <mat-expansion-panel-header>
                  <mat-panel-title>{{ panel.title }}</mat-panel-title>
                </mat-expansion-panel-header>
                <!-- Built when the panel is first opened. -->
                <ng-template matExpansionPanelContent>
                  <div class="grid grid-cols-1 gap-4 sm:grid-cols-2 md:grid-cols-3">
                    @for (quickAction of panel.quickActions; track quickAction.id) {
                      @let look = cardLook(quickAction.color);
                      <button
                        type="button"
                        class="quick-action"
                        matRipple
                        [style.background-color]="look.background"
                        [style.color]="look.text"
                        (click)="openConfirmDialogForQuickAction(quickAction)"
                      >
                        <mat-icon class="card-icon">{{ quickAction.icon }}</mat-icon>
                        <span>{{ quickAction.name }}</span>
                        @if (triggerQueue().has(quickAction.id)) {
                          <mat-progress-bar class="card-progress" mode="indeterminate" aria-label="Wird alarmiert" />
                        }
                      </button>
                    }
                  </div>
                </ng-template>
              </mat-expansion-panel>
            }
          </mat-accordion>
        </mat-card>
      }
    </div>
  `,
})
export class QuickActionsComponent {
  private readonly organizations = inject(OrganizationService);
  private readonly alarms = inject(AlarmApiService);
  private readonly dialog = inject(MatDialog);
  private readonly snackBar = inject(MatSnackBar);
  private readonly outletData = injectFrameOutletData();

  /** A card's colour with black or white text, whichever reads better; black where the colour cannot be read. */
  protected readonly cardLook = (colour: string) => colouredLook(colour, blackText);

  readonly currentOrgaId = computed(() => this.outletData().currentOrgaId);

  readonly quickActionsQuery = injectQuery(() => {
    const organizationId = this.currentOrgaId();
    return {
      queryKey: operationsQueryKeys.quickActions(organizationId),
      queryFn: async () => groupQuickActions(await this.organizations.getQuickActions(organizationId!)),
      enabled: !!organizationId,
    };
  });

  protected readonly panels = computed(() => accordionPanels(this.quickActionsQuery.data() ?? {}));

  /**
   * The ids of the quick actions being set off now. The set itself stays; every change tells
   * its readers, so the cards' progress bars follow.
   */
  readonly triggerQueue = signal(new Set<number>(), { equal: () => false });

  constructor() {
    inject(RefreshService).onRefresh(inject(DestroyRef), () => this.quickActionsQuery.refetch());
  }

  /**
   * Asks for confirmation; only "Bestätigen" sets the quick action off, and the dialog stays
   * until the answer is in, so that the one confirmation sends one alarm.
   */
  async openConfirmDialogForQuickAction(quickAction: QuickAction): Promise<void> {
    const dialog = this.dialog.open<ConfirmDialogComponent, ConfirmDialogData, boolean>(ConfirmDialogComponent, {
      data: { title: quickAction.name, confirmed: () => this.triggerQuickAction(quickAction) },
    });
    await firstValueFrom(dialog.afterClosed(), { defaultValue: undefined });
  }

  /**
   * Sets the quick action off by the kind of resource it names and tells the user how it went.
   * A failure keeps the card as it was, so the user can simply try again.
   */
  async triggerQuickAction(quickAction: QuickAction): Promise<boolean> {
    this.triggerQueue.update((queue) => queue.add(quickAction.id));
    try {
      const accepted = await this.setOff(quickAction);
      if (accepted) {
        this.snackBar.open(`${quickAction.name} wird alarmiert.`, 'Verstanden', { duration: messageDurationMs });
      } else {
        console.error('Failed to trigger the quick action:', `${quickAction.id} (${quickAction.resource})`);
        this.snackBar.open(`${quickAction.name} konnte nicht alarmiert werden.`, 'Verstanden', {
          duration: messageDurationMs,
          panelClass: 'mat-snackbar-error',
        });
      }
      return accepted;
    } finally {
      this.triggerQueue.update((queue) => {
        queue.delete(quickAction.id);
        return queue;
      });
    }
  }

  /** The alarm from the quick action's template, in the quick action's own organisation. */
  triggerResourceTemplateQuickAction(quickAction: QuickAction): Promise<boolean> {
    return this.alarms.createAlarm({
      alarmResourceTemplateID: quickAction.resource_id,
      organizationID: quickAction.organization_id,
    });
  }

  /**
   * A tag quick action is not set off from here: which identifier the tag trigger would take
   * is not settled, so whatever the quick action, nothing is sent and it counts as not alarmed.
   */
  async triggerTagQuickAction(): Promise<boolean> {
    return false;
  }

  private setOff(quickAction: QuickAction): Promise<boolean> {
    switch (quickAction.resource) {
      case 'resource-template':
      case 'shared-resource-template':
        return this.triggerResourceTemplateQuickAction(quickAction);
      case 'tag':
        return this.triggerTagQuickAction();
      default:
        return Promise.resolve(false);
    }
  }
}
