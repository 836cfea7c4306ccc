import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import { sandboxForThisFile, tokensFor } from './support.ts';

interface Entry {
  id: number;
  text: string;
  category: { id: number; name: string };
  created: { user: { name: string } | null; userId: number; time: string; timeCustom: string };
}

describe('the journal lock and entries between two participants', async () => {
  const sandbox = await sandboxForThisFile();
  const tokens = await tokensFor(sandbox, 'ella', 'finn');
  const ELLA = 1;
  const FINN = 2;
  beforeEach(() => sandbox.reset());

  const journal = async (eventId = 1) => {
    const answer = await sandbox.request('GET', `/api/v1/journal/journals?event_id=${eventId}`, { token: tokens['ella'] });
    assert.equal(answer.status, 200);
    return answer.json() as { id: number; closed: boolean; locked: { userId: number }; entryList: { entries: Entry[] } };
  };
  const lock = (user: string, journalId: number) => sandbox.request('PUT', `/api/v1/journal/journals/${journalId}/lock`, { token: tokens[user], json: {} });
  const unlock = (user: string, journalId: number) => sandbox.request('DELETE', `/api/v1/journal/journals/${journalId}/lock`, { token: tokens[user] });
  const write = (user: string, journalId: number, fields: Record<string, unknown> = {}) =>
    sandbox.request('POST', `/api/v1/journal/journals/${journalId}/entries`, {
      token: tokens[user],
      json: { journalId, categoryId: 1, text: 'Lage erkundet', location: '', attachment: '', customTime: '2025-03-01T10:15:00.000Z', ...fields },
    });
  const systemEntries = (entries: Entry[]) => entries.filter((e) => e.category.id === 0).map((e) => [e.text, e.created.userId]);

  it('gives the lock to the caller, lets another take it over, and releases it only for the holder', async () => {
    const { id, locked, entryList } = await journal();
    assert.equal(locked.userId, 0);
    assert.deepEqual(entryList.entries, []);

    assert.equal((await lock('finn', id)).status, 200);
    assert.equal((await journal()).locked.userId, FINN);
    assert.equal((await write('ella', id)).status, 409, 'only the holder writes');
    assert.equal((await unlock('ella', id)).status, 409, 'only the holder releases');
    assert.equal((await journal()).locked.userId, FINN);

    assert.equal((await lock('ella', id)).status, 200, 'a PUT takes the lock over');
    assert.equal((await journal()).locked.userId, ELLA);
    assert.equal((await lock('ella', id)).status, 200, 'taking a lock one holds changes nothing');
    assert.equal((await write('finn', id)).status, 409, 'the former holder may no longer write');

    const written = await write('ella', id, { text: 'Zwei Trupps unter PA\nim Einsatz' });
    assert.equal(written.status, 201);
    assert.equal(written.json().text, 'Zwei Trupps unter PA\nim Einsatz');

    assert.equal((await unlock('finn', id)).status, 409);
    assert.equal((await unlock('ella', id)).status, 200);
    assert.equal((await journal()).locked.userId, 0);
    assert.equal((await write('ella', id)).status, 409, 'nobody writes without the lock');

    const { entries } = (await journal()).entryList;
    assert.deepEqual(systemEntries(entries), [
      ['LOCK_GAINED', FINN],
      ['LOCK_GAINED', ELLA],
      ['LOCK_RELEASED', ELLA],
    ]);
    const own = entries.find((e) => e.category.id !== 0)!;
    assert.deepEqual(own.category, { id: 1, name: 'Lage' });
    assert.equal(own.created.userId, ELLA);
    assert.equal(own.created.user?.name, 'Ella');
    assert.equal(own.created.timeCustom, '2025-03-01T10:15:00.000Z');
    assert.ok(Date.parse(own.created.time) > 0);
    assert.deepEqual(
      entries.map((e) => e.text),
      ['LOCK_GAINED', 'LOCK_GAINED', 'Zwei Trupps unter PA\nim Einsatz', 'LOCK_RELEASED'],
      'entries keep the order in which they happened',
    );

    const recorded = await sandbox.recorded();
    assert.deepEqual(
      recorded.lockChanges.map((c) => [c.action, c.userId, c.previousUserId]),
      [
        ['gained', FINN, 0],
        ['gained', ELLA, FINN],
        ['released', ELLA, ELLA],
      ],
    );
    assert.deepEqual(recorded.entries.map((e) => e.entry.text), ['Zwei Trupps unter PA\nim Einsatz']);
  });

  it('accepts no entry in a closed journal, even from the holder', async () => {
    const closed = await journal(2);
    assert.equal(closed.closed, true);
    assert.equal((await lock('ella', closed.id)).status, 200);
    assert.equal((await write('ella', closed.id)).status, 409);
  });

  it('refuses malformed entries', async () => {
    const { id } = await journal();
    await lock('ella', id);
    const cases: [string, Record<string, unknown>][] = [
      ['the system category', { categoryId: 0 }],
      ['a category of no list', { categoryId: 99 }],
      ['another journal in the body', { journalId: id + 1 }],
      ['an empty text', { text: '' }],
      ['a time that is no timestamp', { customTime: '01.03.2025 10:15' }],
      ['an unknown field', { priority: 1 }],
    ];
    for (const [label, fields] of cases) assert.equal((await write('ella', id, fields)).status, 400, label);
    const withoutOptional = await sandbox.request('POST', `/api/v1/journal/journals/${id}/entries`, {
      token: tokens['ella'],
      json: { journalId: id, categoryId: 1, text: 'ohne Zeit' },
    });
    assert.equal(withoutOptional.status, 201);
    assert.equal(withoutOptional.json().created.timeCustom, '0001-01-01T00:00:00Z');
  });

  it('changes an event through the test controls as the service would, writing its system entries', async () => {
    const event = async (id: number) => (await sandbox.request('GET', `/api/v1/event/${id}`, { token: tokens['ella'] })).json();
    const { id } = await journal();
    assert.equal((await lock('finn', id)).status, 200);

    await sandbox.renameEvent(1, 'Brand Scheune, Vollbrand', ELLA);
    assert.equal((await event(1)).name, 'Brand Scheune, Vollbrand');
    await sandbox.abortEvent(1);
    const ended = await journal();
    assert.equal(ended.closed, true);
    assert.deepEqual(systemEntries(ended.entryList.entries), [
      ['LOCK_GAINED', FINN],
      ['NAME_CHANGED', ELLA],
      ['EVENT_ABORT', 0],
    ]);
    assert.equal((await write('finn', id)).status, 409, 'the ended event\'s journal takes no entry');
    const openEvents = await sandbox.request('GET', '/api/v1/events/open?organization=1', { token: tokens['ella'] });
    assert.ok(!openEvents.json().some((e: { id: number }) => e.id === 1), 'an ended event is no longer open');

    await sandbox.reset();
    await sandbox.closeEvent(1, FINN);
    assert.deepEqual(systemEntries((await journal()).entryList.entries), [['CLOSED', FINN]]);

    for (const [change, expected] of [
      [() => sandbox.closeEvent(1), /409/],
      [() => sandbox.abortEvent(2), /409/],
      [() => sandbox.renameEvent(99, 'x'), /404/],
      [() => sandbox.renameEvent(3, ' '), /400/],
      [() => sandbox.abortEvent(3, 777), /400/],
    ] as const) {
      await assert.rejects(change(), expected);
    }
  });
});
