import { noCustomTime } from '../journal-records';
import { authorLine } from './author-line';
import { getUserDisplayName } from './author-name';
import { entryTime } from './entry-time';
import { isNotLockedByAnyoneOrLockedByMe } from './lock-rule';
import { systemEntryLine } from './system-entry-line';

const me = 7;
/** An instant given in local time, so that the cases hold in every time zone. */
const local = (...parts: [number, number, number, number, number, number]) => new Date(...parts).toISOString();

describe('the name of an entry author', () => {
  it.each([
    { user: null, shown: 'Gelöschter Teilnehmer' },
    { user: undefined, shown: 'Gelöschter Teilnehmer' },
    { user: { name: '', surname: '', email: '' }, shown: 'Gelöschter Teilnehmer' },
    { user: { name: '', surname: '', email: 'a@b.de' }, shown: 'a@b.de' },
    { user: { name: 'Eva', surname: '', email: 'a@b.de' }, shown: 'Eva ' },
    { user: { name: '', surname: 'Kaya', email: 'a@b.de' }, shown: ' Kaya' },
    { user: { name: 'Lena', surname: 'Lorenz', email: 'a@b.de' }, shown: 'Lena Lorenz' },
  ])('$user is shown as "$shown"', ({ user, shown }) => {
    expect(getUserDisplayName(user)).toBe(shown);
  });
});

describe('the time an entry shows', () => {
  it.each([
    { case: 'the author’s time before the recorded one', timeCustom: local(2025, 2, 1, 0, 30, 5), time: local(2025, 11, 15, 8, 0, 0), shown: '01.03.2025 00:30:05' },
    { case: 'the recorded time without an author’s one', timeCustom: noCustomTime, time: local(2025, 11, 15, 18, 4, 9), shown: '15.12.2025 18:04:09' },
    { case: 'the recorded time when the author’s is absent', timeCustom: undefined, time: local(2024, 0, 2, 3, 4, 5), shown: '02.01.2024 03:04:05' },
    { case: 'no time at all', timeCustom: noCustomTime, time: undefined, shown: '' },
    { case: 'no time at all, as null', timeCustom: null, time: null, shown: '' },
    { case: 'a recorded time that is no time', timeCustom: noCustomTime, time: 'gestern', shown: '–' },
    { case: 'an author’s time that is no time', timeCustom: '2025-13-45T99:00:00Z', time: local(2024, 0, 2, 3, 4, 5), shown: '–' },
  ])('$case', ({ timeCustom, time, shown }) => {
    expect(entryTime({ created: { user: null, userId: 1, time, timeCustom } })).toBe(shown);
  });
});

describe('the author line of an entry', () => {
  const lena = { name: 'Lena', surname: 'Lorenz', email: 'l@b.de' };
  const time = local(2025, 11, 15, 18, 4, 9);
  it.each([
    { case: 'an author and a time', user: lena, time, line: 'Lena Lorenz, 15.12.2025 18:04:09' },
    { case: 'an author without a time keeps the ", "', user: lena, time: undefined, line: 'Lena Lorenz, ' },
    { case: 'a deleted author and a time', user: { name: '', surname: '', email: '' }, time, line: 'Gelöschter Teilnehmer, 15.12.2025 18:04:09' },
    { case: 'no author record and a time', user: null, time, line: 'Unbekannt, 15.12.2025 18:04:09' },
    { case: 'no author record and no time', user: null, time: undefined, line: 'Unbekannt' },
    { case: 'an author record left out and a time', user: undefined, time, line: 'Unbekannt, 15.12.2025 18:04:09' },
    { case: 'an author and a time that is no time', user: lena, time: 'bald', line: 'Lena Lorenz, –' },
  ])('$case', ({ user, time, line }) => {
    expect(authorLine({ created: { user, userId: 1, time, timeCustom: noCustomTime } })).toBe(line);
  });
});

describe('the lock rule', () => {
  it.each([
    { locked: undefined, writable: true },
    { locked: null, writable: true },
    { locked: { userId: null }, writable: true },
    { locked: { userId: 0 }, writable: true },
    { locked: { userId: me }, writable: true },
    { locked: { userId: 8 }, writable: false },
  ])('lock $locked: writable $writable', ({ locked, writable }) => {
    expect(isNotLockedByAnyoneOrLockedByMe({ locked }, me)).toBe(writable);
  });

  it('decides nothing without a journal or a signed-in user', () => {
    expect(isNotLockedByAnyoneOrLockedByMe(undefined, me)).toBe(false);
    expect(isNotLockedByAnyoneOrLockedByMe({ locked: { userId: 8 } }, undefined)).toBe(false);
  });
});

describe('the line of a system entry', () => {
  const lena = { name: 'Lena', surname: 'Lorenz', email: '' };
  it.each([
    { text: 'LOCK_GAINED', userId: 1, line: { icon: 'lock', text: ' Schreibzugriff durch Lena Lorenz erlangt ' } },
    { text: 'LOCK_RELEASED', userId: 1, line: { icon: 'lock_open', text: ' Schreibzugriff durch Lena Lorenz freigegeben ' } },
    { text: 'CLOSED', userId: 1, line: { icon: 'block', tone: 'warning', text: ' Geschlossen ' } },
    { text: 'EVENT_ABORT', userId: 1, line: { icon: 'block', tone: 'danger', text: ' Ereignis durch Lena Lorenz abgebrochen ' } },
    { text: 'EVENT_ABORT', userId: 0, line: { text: 'Ereignis wurde mithilfe der API abgebrochen' } },
    { text: 'SEVERITY_SET', userId: 1, line: { icon: 'emergency_home', text: ' Ereignis Schweregrad gesetzt ' } },
    { text: 'SEVERITY_CHANGED', userId: 1, line: { icon: 'emergency_home', text: ' Ereignis Schweregrad aktualisiert ' } },
    { text: 'NAME_CHANGED', userId: 1, line: { icon: 'emergency_home', text: ' Ereignisname aktualisiert ' } },
    { text: 'UNBEKANNTER_CODE', userId: 1, line: undefined },
  ])('$text by user $userId', ({ text, userId, line }) => {
    expect(systemEntryLine({ text, created: { user: lena, userId } })).toEqual(line);
  });

  it('names a missing author as deleted', () => {
    expect(systemEntryLine({ text: 'LOCK_GAINED', created: { user: null, userId: 3 } })?.text).toBe(
      ' Schreibzugriff durch Gelöschter Teilnehmer erlangt ',
    );
  });
});
