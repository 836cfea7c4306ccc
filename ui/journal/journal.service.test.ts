import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';

import { itChecksEveryAnswer } from '../core/api/testing/checked-reads';
import { itTakesEverySuccessAsDone } from '../core/api/testing/outcome-writes';
import { Journal, JournalEntry, NewJournalEntry } from './journal-records';
import { JournalService } from './journal.service';

let journals: JournalService;
let http: HttpTestingController;

beforeEach(() => {
  TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting()] });
  journals = TestBed.inject(JournalService);
  http = TestBed.inject(HttpTestingController);
});

afterEach(() => http.verify());

/** Lets the service's async bodies reach the HTTP client. */
const settle = () => new Promise((resolve) => setTimeout(resolve));

const entry: JournalEntry = {
  id: 3,
  text: 'Erste Lagemeldung\nzweite Zeile',
  category: { id: 2, name: 'Lage' },
  created: {
    user: { name: 'Anna', surname: 'Berg', email: 'anna@example.org' },
    userId: 7,
    time: '2026-03-01T08:20:00Z',
    timeCustom: '0001-01-01T00:00:00Z',
  },
};
const systemEntry: JournalEntry = {
  id: 4,
  text: 'EVENT_ABORT',
  category: { id: 0, name: 'System' },
  created: { user: null, userId: 0, time: '2026-03-01T09:00:00Z', timeCustom: '0001-01-01T00:00:00Z' },
};
const journal: Journal = { id: 9, closed: false, locked: { userId: 7 }, entryList: { entries: [entry, systemEntry] } };

/** A journal with a lock record of null and entries with gaps, the first name of the second author `name`. */
const journalWithGaps = (name: string | null) => ({
  id: 11,
  closed: false,
  locked: null,
  entryList: {
    entries: [
      { ...entry, created: { userId: 7, time: 'gestern', timeCustom: null } },
      { ...entry, id: 4, created: { ...entry.created, user: { name, surname: 'Berg', email: 'anna@example.org' } } },
    ],
  },
});

describe('journal reads', () => {
  itChecksEveryAnswer(
    [
      {
        name: 'getJournalsForEvent',
        read: () => journals.getJournalsForEvent(5),
        url: '/api/v1/journal/journals?event_id=5',
        good: journal,
        broken: { ...journal, entryList: { entries: { 3: entry } } },
        where: 'entryList.entries',
        leftOut: {
          answer: { ...journal, entryList: { entries: [{ ...entry, id: 2, created: { ...entry.created, userId: '7' } }, entry] } },
          readsAs: { ...journal, entryList: { entries: [entry] } },
          where: 'created.userId',
        },
      },
      {
        // As the service may send them: a lock record of null, entries without an author record
        // or with gaps in it, and times that are null or no times at all (they show "–").
        name: 'getJournalsForEvent with gaps',
        read: () => journals.getJournalsForEvent(7),
        url: '/api/v1/journal/journals?event_id=7',
        good: journalWithGaps(null),
        // A missing part of a name reads as empty.
        readsAs: journalWithGaps(''),
        broken: { ...journal, locked: 7 },
        where: 'locked',
      },
      {
        // Without a lock record and with an entry that carries no times, as the service may send it.
        name: 'getJournalsForEvent of a journal nobody has locked',
        read: () => journals.getJournalsForEvent(6),
        url: '/api/v1/journal/journals?event_id=6',
        good: { id: 10, closed: true, entryList: { entries: [{ ...systemEntry, created: { user: null, userId: 0 } }] } },
        broken: { id: 10, closed: 'ja', entryList: { entries: [] } },
        where: 'closed',
      },
      {
        name: 'getCategories',
        read: () => journals.getCategories(12),
        url: '/api/v1/journal/categories?organization_id=12&all=true',
        good: { categories: [{ id: 0, name: 'System' }, { id: 2, name: 'Lage' }] },
        broken: { categories: 'Lage' },
        where: 'categories',
        leftOut: {
          answer: { categories: [{ id: 2 }, { id: 0, name: 'System' }] },
          readsAs: { categories: [{ id: 0, name: 'System' }] },
          where: 'name',
        },
      },
    ],
    () => http,
  );

  it('refuses an event id that is not a whole number without sending anything', async () => {
    await expect(journals.getJournalsForEvent(Number.NaN)).rejects.toBeInstanceOf(TypeError);
    await settle();
    http.expectNone(() => true);
  });
});

describe('journal writes', () => {
  const newEntry: NewJournalEntry = {
    journalId: 9,
    categoryId: 2,
    text: 'Text',
    location: '',
    attachment: '',
    customTime: '2026-02-28T23:30:00.000Z',
  };

  it.each([
    ['lock', () => journals.lock(9), 'PUT', '/api/v1/journal/journals/9/lock', {}, 'application/json'],
    ['unlock', () => journals.unlock(9), 'DELETE', '/api/v1/journal/journals/9/lock', null, null],
    ['createEntry', () => journals.createEntry(newEntry), 'POST', '/api/v1/journal/journals/9/entries', newEntry, 'application/json'],
  ])('%s sends %s %s and completes', async (_name, write, method, url, body, contentType) => {
    const outcome = write();
    await settle();
    const request = http.expectOne(url);
    expect(request.request.method).toBe(method);
    expect(request.request.body).toEqual(body);
    expect(request.request.headers.get('Content-Type')).toBe(contentType);
    request.flush({ ignored: true });
    await expect(outcome).resolves.toBeUndefined();
  });

  it.each([
    ['lock', () => journals.lock(9), '/api/v1/journal/journals/9/lock'],
    ['unlock', () => journals.unlock(9), '/api/v1/journal/journals/9/lock'],
    ['createEntry', () => journals.createEntry(newEntry), '/api/v1/journal/journals/9/entries'],
  ])('%s fails with the transport error', async (_name, write, url) => {
    const outcome = write();
    await settle();
    http.expectOne(url).flush({ error: 'gesperrt' }, { status: 409, statusText: 'Conflict' });
    await expect(outcome).rejects.toMatchObject({ status: 409 });
  });

  itTakesEverySuccessAsDone([
    { name: 'lock', write: (get) => get(JournalService).lock(9), done: undefined },
    { name: 'unlock', write: (get) => get(JournalService).unlock(9), done: undefined },
    { name: 'createEntry', write: (get) => get(JournalService).createEntry(newEntry), done: undefined },
  ]);
});
