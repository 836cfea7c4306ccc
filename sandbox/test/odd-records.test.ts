import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, it } from 'node:test';
import { sentAs } from '../src/as-sent.ts';
import { sandboxRoot } from '../src/settings.ts';
import { sandboxForThisFile, tokensFor } from './support.ts';

describe('a record as sent', () => {
  const record = { id: 1, name: 'HLF', created: { user: { name: 'Anna' }, time: 'T' } };

  for (const { change, sent } of [
    { change: { set: { name: null }, omit: [] }, sent: { id: 1, name: null, created: record.created } },
    { change: { set: {}, omit: ['created.user', 'name'] }, sent: { id: 1, created: { time: 'T' } } },
    { change: { set: { 'created.user.name': 7, 'position.latitude': '50,8' }, omit: ['nowhere.at.all'] }, sent: { ...record, created: { ...record.created, user: { name: 7 } }, position: { latitude: '50,8' } } },
  ]) {
    it(`sets ${JSON.stringify(change.set)} and leaves out ${JSON.stringify(change.omit)}, keeping the stored record`, () => {
      const stored = structuredClone(record);
      assert.deepEqual(sentAs(stored, change), sent);
      assert.deepEqual(stored, record);
    });
  }
});

/** The fixture of records as the real service may send them, through the API. */
describe('the odd-records fixture', async () => {
  const sandbox = await sandboxForThisFile({ fixture: path.join(sandboxRoot, 'fixtures', 'odd-records.json') });
  const { sonder: token } = await tokensFor(sandbox, 'sonder');
  const get = async (address: string) => {
    const answer = await sandbox.request('GET', `/api/v1${address}`, { token });
    assert.equal(answer.status, 200, address);
    return answer.json();
  };

  it('sends fields left out and null where the service may, and records the client cannot read', async () => {
    const me = await get('/user');
    assert.equal(me.avatarURL, null);
    assert.deepEqual(await get('/user-settings'), { defaultOrganizationId: null });
    const { roles } = await get('/rbac/user');
    assert.ok(roles.some((role: { role_access: unknown }) => role.role_access === null));
    assert.ok(roles.some((role: { role_access: { endpoints: unknown }[] | null }) => role.role_access?.some((access) => access.endpoints === null)));
    assert.deepEqual((await get('/organizations')).map((o: { name: unknown }) => o.name), ['Kreis Sonderfeld', null]);

    const { units } = await get('/units?organization=1&all=true');
    assert.equal('description' in units[0], false);
    assert.equal(units[0].externalID, null);
    assert.equal(units[1].description, null);
    assert.equal('externalID' in units[1], false);
    assert.equal(units[4].position.latitude, '50,88');

    const journal = await get('/journal/journals?event_id=1');
    assert.equal(journal.locked, null);
    const entries = journal.entryList.entries;
    assert.equal(entries[0].created.user, null);
    assert.equal('user' in entries[2].created, false);
    assert.equal(entries[3].created.user.name, null);
    assert.equal(entries[4].created.time, 'gestern');
    assert.equal(entries[5].text, null);

    const events = await get('/events/open?organization=1');
    assert.deepEqual(events.map((e: { startDate: string }) => e.startDate), ['2026-11-20T09:00:00Z', 'gestern', '2026-11-18T09:00:00Z']);
  });

  it('still takes writes on such records: the lock of a journal sent without one', async () => {
    const answer = await sandbox.request('PUT', '/api/v1/journal/journals/1/lock', { token, json: {} });
    assert.equal(answer.status, 200);
    assert.equal(answer.json().locked, null);
    assert.equal((await sandbox.recorded()).lockChanges.length, 1);
  });
});
