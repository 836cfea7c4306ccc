import { ChangeDetectionStrategy, Component, computed, DestroyRef, inject, input, signal, viewChild } from '@angular/core';
import { MatFabButton, MatIconButton } from '@angular/material/button';
import { MatCard, MatCardContent, MatCardFooter } from '@angular/material/card';
import { MatDialog } from '@angular/material/dialog';
import { MatIcon } from '@angular/material/icon';
import { MatProgressBar } from '@angular/material/progress-bar';
import { MatSnackBar } from '@angular/material/snack-bar';
import { MatTooltip } from '@angular/material/tooltip';
import { ActivatedRoute, Router } from '@angular/router';
import { injectQuery, QueryClient, queryOptions } from '@tanstack/angular-query-experimental';
import { firstValueFrom } from 'rxjs';

import { injectFrameOutletData } from '../../core/frame/outlet-data';
import { RefreshService } from '../../core/frame/refresh.service';
import { TopGuardDirective } from '../../core/frame/top-guard.directive';
import { OneAtATime } from '../../core/in-flight/one-at-a-time';
import { HoldsUnsentInput } from '../../core/unsent-input/unsent-input';
import { UserService } from '../../core/user/user.service';
import { EventService } from '../../service-api/event.service';
import { ChangeLockDialogComponent, ChangeLockDialogData } from '../change-lock-dialog/change-lock-dialog.component';
import { JournalEntryFormComponent } from '../journal-entry-form/journal-entry-form.component';
import { journalQueryKeys } from '../journal-query-keys';
import { Journal, JournalAuthor, JournalEntry, lockHolderId, NewJournalEntry, systemCategoryId } from '../journal-records';
import { JournalService } from '../journal.service';
import { JournalActionFailure, actionFailureMessages } from './action-failure';
import { authorLine } from './author-line';
import { getUserDisplayName } from './author-name';
import { entryTime } from './entry-time';
import { isNotLockedByAnyoneOrLockedByMe } from './lock-rule';
import { LockSequence } from './lock-sequence';
import { systemEntryLine } from './system-entry-line';

/** How long the outcome of a journal action stays on screen. */
const messageDurationMs = 3000;

/**
 * How many entries the list builds at first, and adds each time its end comes near: a journal
 * of thousands of entries would otherwise take seconds before the first one shows.
 */
const entriesPerStep = 100;

/** Route parameters arrive as text; anything that is not a number becomes NaN. */
const toEventId = (value: string | number | undefined): number => Number(value);

/** Only a real event is read; NaN and 0 leave the view at its loading bar. */
const isReadableEventId = (eventId: number): boolean => Number.isFinite(eventId) && eventId !== 0;

/**
 * The journal of one event: its entries, the write lock, and the form for a new entry. Every
 * decision that depends on the lock is made on a fresh read of the journal; the service decides
 * between participants who act at the same time, and the next read shows its outcome.
 */
@Component({
  selector: 'app-journal-event',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [
    MatCard,
    MatCardContent,
    MatCardFooter,
    MatFabButton,
    MatIcon,
    MatIconButton,
    MatProgressBar,
    MatTooltip,
    JournalEntryFormComponent,
    TopGuardDirective,
  ],
  host: { class: 'home-container relative' },
  styles: `
    .entry-toggle {
      display: block;
      width: 100%;
      padding: 1rem;
      border: none;
      border-radius: inherit;
      background: none;
      color: inherit;
      font: inherit;
      text-align: left;
      cursor: pointer;
    }
    .entry-toggle:focus-visible {
      outline: 3px solid var(--mat-sys-primary);
      outline-offset: 2px;
    }
    .entry-text {
      display: block;
      white-space: pre-line;
      overflow-wrap: anywhere;
    }
    .entry-text.collapsed {
      display: -webkit-box;
      -webkit-box-orient: vertical;
      -webkit-line-clamp: 3;
      line-clamp: 3;
      overflow: hidden;
    }
    .tone-warning {
      color: oklch(79.5% 0.184 86.047);
    }
    .tone-danger {
      color: oklch(63.7% 0.237 25.331);
    }
    .add-button {
      position: absolute;
      right: 1rem;
      bottom: 1rem;
    }
  `,
  template: `
    @switch (viewState()) {
      @case ('pending') {
        <mat-card>
          <mat-card-footer>
            <mat-progress-bar mode="indeterminate" color="primary" aria-label="Einträge werden geladen" />
          </mat-card-footer>
        </mat-card>
      }
      @case ('error') {
        <mat-card role="alert">
          <mat-card-content class="pt-4">Fehler beim Laden der Einträge</mat-card-content>
        </mat-card>
      }
      @case ('content') {
        @let journal = journalsQuery.data()!;
        @if (showForm()) {
          <journal-entry-form
            class="min-h-0 overflow-y-auto"
            [journalID]="journal.id"
            [eventName]="eventName()"
            [saving]="saving.running()"
            (submit)="saveForm($event)"
            (cancel)="closeForm()"
          />
        } @else {
          <header class="flex w-full items-center justify-between gap-2">
            <div class="flex min-w-0 items-center gap-2">
              <button mat-icon-button type="button" matTooltip="Zurück" aria-label="Zurück" (click)="goBack()">
                <mat-icon>arrow_back</mat-icon>
              </button>
              <h1 class="title-large m-0 truncate">{{ eventName() }}</h1>
            </div>
            @if (lockedByMe()) {
              <button
                mat-icon-button
                type="button"
                class="lock-button"
                matTooltip="Schreibzugriff freigeben"
                aria-label="Schreibzugriff freigeben"
                (click)="unlock(journal.id)"
              >
                <!-- The symbol font has no "locked"; "lock" is its closed padlock. -->
                <mat-icon>lock</mat-icon>
              </button>
            } @else {
              <button
                mat-icon-button
                type="button"
                class="lock-button"
                matTooltip="Schreibzugriff erlangen"
                aria-label="Schreibzugriff erlangen"
                (click)="iconLock(journal.id)"
              >
                <mat-icon>lock_open</mat-icon>
              </button>
            }
          </header>

          <div class="entry-list flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto pb-20" topGuard (scroll)="showMoreNearEnd($event)">
            @for (entry of shownEntries(); track entry.id) {
              @if (entry.category.id === systemCategoryId) {
                @let line = systemEntryLine(entry);
                <mat-card class="entry system-entry shrink-0">
                  <mat-card-content class="flex flex-col gap-2 pt-4">
                    @if (line) {
                      <span class="flex items-center gap-2">
                        @if (line.icon) {
                          <mat-icon aria-hidden="true" [class]="line.tone ? 'tone-' + line.tone : ''">{{ line.icon }}</mat-icon>
                        }
                        <span>{{ line.text }}</span>
                      </span>
                    }
                    <small>{{ entryTime(entry) }}</small>
                  </mat-card-content>
                </mat-card>
              } @else {
                <mat-card class="entry participant-entry shrink-0">
                  <button
                    type="button"
                    class="entry-toggle"
                    [attr.aria-expanded]="journalEntryTextCollapsed() === entry.id"
                    (click)="toggleEntry(entry)"
                  >
                    <span class="title-small block">{{ entry.category.name }}</span>
                    <span class="entry-text mt-2" [class.collapsed]="journalEntryTextCollapsed() !== entry.id">{{
                      entry.text
                    }}</span>
                    <small class="mt-2 block">{{ authorLine(entry) }}</small>
                  </button>
                </mat-card>
              }
            } @empty {
              <mat-card class="shrink-0">
                <mat-card-content class="pt-4">Keine Einträge gefunden</mat-card-content>
              </mat-card>
            }
          </div>

          @if (!journal.closed) {
            <button
              mat-fab
              type="button"
              class="add-button"
              aria-label="Eintrag hinzufügen"
              [disabled]="!lockedByMe()"
              (click)="entryFormButton()"
            >
              <mat-icon>add</mat-icon>
            </button>
          }
        }
      }
    }
  `,
})
export class JournalEventComponent implements HoldsUnsentInput {
  private readonly journals = inject(JournalService);
  private readonly events = inject(EventService);
  private readonly users = inject(UserService);
  private readonly queryClient = inject(QueryClient);
  private readonly dialog = inject(MatDialog);
  private readonly snackBar = inject(MatSnackBar);
  private readonly router = inject(Router);
  private readonly route = inject(ActivatedRoute);

  protected readonly systemCategoryId = systemCategoryId;
  protected readonly systemEntryLine = systemEntryLine;
  protected readonly entryTime = entryTime;
  protected readonly authorLine = authorLine;

  /** The route's `:eventID`. */
  readonly eventID = input(NaN, { transform: toEventId });
  readonly data = injectFrameOutletData();
  readonly loggedInUser = this.users.loggedInUser;
  /** True while the entry form is shown in place of the list. */
  readonly showForm = signal(false);
  /** The id of the one entry whose text is shown in full; 0 for none. */
  readonly journalEntryTextCollapsed = signal(0);

  /** The entry on its way, from the press of "SPEICHERN" until the service has answered. */
  readonly saving = new OneAtATime();
  /**
   * The lock button's and the add button's press, from the fresh read through a take-over
   * dialog to the service's answer: a second press meanwhile does nothing, so that it neither
   * asks twice nor sends a second lock request (each one the service grants is a journal entry).
   */
  readonly lockPress = new OneAtATime();
  private readonly lockSequence = new LockSequence({
    freshJournal: () => this.freshJournal(),
    me: () => this.loggedInUser()?.id,
    askTakeOver: (journal) => this.presentDialog(journal),
    lock: (journalId) => this.lock(journalId),
    unlock: (journalId) => this.release(journalId),
  });

  private readonly entryForm = viewChild(JournalEntryFormComponent);
  /** An open entry form that the user has changed; saving it closes it. */
  readonly hasUnsentInput = computed(() => this.showForm() && (this.entryForm()?.hasUnsentInput() ?? false));

  readonly journalsQuery = injectQuery(() => ({
    ...this.journalQueryOptions(this.eventID()),
    enabled: isReadableEventId(this.eventID()),
  }));

  readonly eventsQuery = injectQuery(() => {
    const eventId = this.eventID();
    return {
      queryKey: journalQueryKeys.event(eventId),
      queryFn: () => this.events.getEvent(eventId),
      enabled: isReadableEventId(eventId),
    };
  });

  /** How many of the journal's entries the list holds now; it grows as the user scrolls down. */
  protected readonly shownEntryCount = signal(entriesPerStep);
  protected readonly shownEntries = computed(() =>
    (this.journalsQuery.data()?.entryList.entries ?? []).slice(0, this.shownEntryCount()),
  );

  protected readonly eventName = computed(() => this.eventsQuery.data()?.name ?? '');

  /** The holder's view of the last read journal: the lock button and the add button follow it. */
  protected readonly lockedByMe = computed(() => {
    const journal = this.journalsQuery.data();
    const me = this.loggedInUser()?.id;
    return journal !== undefined && me !== undefined && lockHolderId(journal) === me;
  });

  /**
   * Which of the view's states to show. An open form stays through a failed read, so that
   * what the user typed is not lost.
   */
  protected readonly viewState = computed<'pending' | 'error' | 'content' | 'none'>(() => {
    const loaded = this.journalsQuery.data() !== undefined && this.eventsQuery.isSuccess();
    if (this.showForm() && loaded) return 'content';
    if (this.journalsQuery.isError()) return 'error';
    if (this.journalsQuery.isPending()) return 'pending';
    return loaded ? 'content' : 'none';
  });

  constructor() {
    inject(RefreshService).onRefresh(inject(DestroyRef), () => this.journalsQuery.refetch());
  }

  /** The lock rule on the last read journal. */
  isNotLockedByAnyoneOrLockedByMe(journal: Journal | undefined = this.journalsQuery.data()): boolean {
    return isNotLockedByAnyoneOrLockedByMe(journal, this.loggedInUser()?.id);
  }

  getUserDisplayName(user: JournalAuthor | null | undefined): string {
    return getUserDisplayName(user);
  }

  goBack(): void {
    void this.router.navigate(['..'], { relativeTo: this.route });
  }

  closeForm(): void {
    this.showForm.set(false);
  }

  /** Opening one entry's text closes the other; opening the open one closes it. */
  toggleEntry(entry: JournalEntry): void {
    this.journalEntryTextCollapsed.update((expanded) => (expanded === entry.id ? 0 : entry.id));
  }

  /** Marks the journal as out of date; the view reads it again. */
  invalidateJournalQueries(): Promise<void> {
    return this.queryClient.invalidateQueries({ queryKey: journalQueryKeys.journal(this.eventID()), exact: true });
  }

  /** Gains the lock, asking first when another participant holds it. */
  iconLock(journalId: number): Promise<void> {
    return this.lockPress.run(async () => {
      await this.lockSequence.gainWriteAccess({ journalId, lockWhenWritable: true });
    });
  }

  /** Gives the lock back, unless the fresh read shows that someone else has taken it meanwhile. */
  unlock(journalId: number): Promise<void> {
    return this.lockPress.run(async () => {
      await this.lockSequence.release(journalId);
    });
  }

  /**
   * Sends the lock request and, once the service has granted it, reads the journal again.
   * Resolves to whether it was granted; on a refusal the buttons keep their state and the
   * user is told.
   */
  lock(journalId: number): Promise<boolean> {
    return this.sendLockChange('lock', () => this.journals.lock(journalId));
  }

  /** Gives the lock back and reads the journal again; on a refusal the user is told. */
  private release(journalId: number): Promise<boolean> {
    return this.sendLockChange('unlock', () => this.journals.unlock(journalId));
  }

  private async sendLockChange(change: 'lock' | 'unlock', send: () => Promise<unknown>): Promise<boolean> {
    try {
      await send();
    } catch (error) {
      console.error(`Failed to ${change} journal:`, error);
      this.tell(change);
      return false;
    }
    void this.invalidateJournalQueries();
    return true;
  }

  /**
   * Names the holder of the lock of `journal` and asks whether to take it over. Resolves to
   * the dialog's answer; only true is a yes. When the holder cannot be read, nothing opens
   * and the user is told.
   */
  async presentDialog(journal: Journal | undefined = this.journalsQuery.data()): Promise<boolean | undefined> {
    const organizationId = this.data().currentOrgaId;
    if (!journal || !organizationId) return undefined;
    let userWhoLocked: string;
    try {
      const holder = await this.users.getSpecificUser(lockHolderId(journal), organizationId);
      userWhoLocked = this.users.formatDisplayName(holder);
    } catch (error) {
      console.error('Failed to fetch the lock holder:', error);
      this.tell('holder-read');
      return undefined;
    }
    const dialog = this.dialog.open<ChangeLockDialogComponent, ChangeLockDialogData, boolean>(ChangeLockDialogComponent, {
      data: { eventName: this.eventName(), userWhoLocked },
    });
    return firstValueFrom(dialog.afterClosed(), { defaultValue: undefined });
  }

  /** The add button: opens the form once the user may write, taking the lock over if they agree. */
  entryFormButton(): Promise<void> {
    return this.lockPress.run(async () => {
      // On a take-over the form opens as soon as the user has agreed, while the lock is on its way.
      const openForm = () => this.showForm.set(true);
      if ((await this.lockSequence.gainWriteAccess({ onTakeOver: openForm })) === 'writable') openForm();
    });
  }

  /**
   * The form's save: sends the entry only while the user holds the lock or has just been
   * granted it. Otherwise the form stays open with what was typed. A save while one is on its
   * way does nothing: an entry cannot be taken back, so a double click must not write it twice.
   */
  saveForm(entry: NewJournalEntry): Promise<void> {
    return this.saving.run(async () => {
      const access = await this.lockSequence.gainWriteAccess({ journalId: entry.journalId });
      if (access === 'writable' || access === 'granted') await this.addEntry(entry);
    });
  }

  /** Sends the entry; on success the form closes and the journal is read again. */
  async addEntry(entry: NewJournalEntry): Promise<void> {
    try {
      await this.journals.createEntry(entry);
    } catch (error) {
      console.error('Error creating entry:', error);
      this.snackBar.open('Fehler beim Erstellen des Eintrags', 'OK', { duration: messageDurationMs });
      return;
    }
    this.closeForm();
    void this.invalidateJournalQueries();
  }

  /** Adds the next entries once less than two screens of the list are left below. */
  protected showMoreNearEnd(event: Event): void {
    const list = event.target as HTMLElement;
    const total = this.journalsQuery.data()?.entryList.entries.length ?? 0;
    if (this.shownEntryCount() < total && list.scrollTop + 3 * list.clientHeight >= list.scrollHeight) {
      this.shownEntryCount.update((count) => count + entriesPerStep);
    }
  }

  /**
   * The journal as the service has it now: the cache entry is invalidated, which makes the
   * view read it again, and this waits for that very read (or makes one when nothing shows the
   * journal). Undefined when the read fails: nothing is sent, and the user is told, as an open
   * form stays on screen through the failure and would otherwise hide it.
   */
  private async freshJournal(): Promise<Journal | undefined> {
    const refetched = this.invalidateJournalQueries();
    try {
      return await this.queryClient.fetchQuery(this.journalQueryOptions(this.eventID()));
    } catch {
      this.tell('journal-read');
      return undefined;
    } finally {
      await refetched;
    }
  }

  /** Says why a press ended without its outcome; what the form holds stays as it is. */
  private tell(failure: JournalActionFailure): void {
    this.snackBar.open(actionFailureMessages[failure], 'OK', { duration: messageDurationMs });
  }

  private journalQueryOptions(eventId: number) {
    return queryOptions({
      queryKey: journalQueryKeys.journal(eventId),
      queryFn: () => this.readJournal(eventId),
      // The view shows the failure at once and the user pulls to try again.
      retry: false,
    });
  }

  private async readJournal(eventId: number): Promise<Journal> {
    try {
      return await this.journals.getJournalsForEvent(eventId);
    } catch (error) {
      console.error('Failed to fetch journal:', error);
      throw error;
    }
  }
}
