import { HttpClient, HttpParams } from '@angular/common/http';
import { inject, Injectable } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { apiId } from '../core/api/api-id';
import { getChecked } from '../core/api/checked-answer';
import { Journal, JournalCategoryList, journalCategoryListSchema, journalSchema, NewJournalEntry } from './journal-records';

const jsonHeaders = { 'Content-Type': 'application/json' };
/**
 * The writes' answers are not read: any success status means the service did it, whatever its
 * body. A failed entry invites the user to send it again, and entries cannot be taken back.
 */
const outcomeOnly = { responseType: 'text' } as const;

/**
 * The event journal's requests: the journal of an event, the organisation's categories, the
 * write lock and new entries. Failures reach the caller as they are; each screen decides.
 */
@Injectable({ providedIn: 'root' })
export class JournalService {
  private readonly http = inject(HttpClient);

  async getJournalsForEvent(eventId: number): Promise<Journal> {
    const params = new HttpParams({ fromObject: { event_id: apiId(eventId) } });
    return getChecked(this.http, '/api/v1/journal/journals', journalSchema, params);
  }

  async getCategories(organizationId: number): Promise<JournalCategoryList> {
    const params = new HttpParams({ fromObject: { organization_id: apiId(organizationId), all: 'true' } });
    return getChecked(this.http, '/api/v1/journal/categories', journalCategoryListSchema, params);
  }

  /** Takes the write lock, from whoever holds it. */
  async lock(journalId: number): Promise<void> {
    await firstValueFrom(this.http.put(lockPath(journalId), {}, { ...outcomeOnly, headers: jsonHeaders }));
  }

  /** Gives the write lock back. */
  async unlock(journalId: number): Promise<void> {
    await firstValueFrom(this.http.delete(lockPath(journalId), outcomeOnly));
  }

  async createEntry(entry: NewJournalEntry): Promise<void> {
    const path = `/api/v1/journal/journals/${apiId(entry.journalId)}/entries`;
    await firstValueFrom(this.http.post(path, entry, { ...outcomeOnly, headers: jsonHeaders }));
  }
}

function lockPath(journalId: number): string {
  return `/api/v1/journal/journals/${apiId(journalId)}/lock`;
}
