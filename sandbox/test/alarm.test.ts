import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import { sandboxForThisFile, tokensFor } from './support.ts';

const resources = (units: number[]) => ({ allUsers: false, labels: [], scenarios: [], unitExternalIDs: [], users: [], units });

describe('alarms', async () => {
  const sandbox = await sandboxForThisFile();
  const { ella } = await tokensFor(sandbox, 'ella');
  beforeEach(() => sandbox.reset());

  const alarm = (json: unknown, headers?: Record<string, string>) =>
    sandbox.request('POST', '/api/v1/alarm', { token: ella, json, ...(headers ? { headers } : {}) });
  const openEvents = async () =>
    (await sandbox.request('GET', '/api/v1/events/open?organization=1', { token: ella })).json() as { id: number; name: string; severityLevel: number | null }[];

  it('refuses alarms that are not one of the two forms or name what does not exist', async () => {
    const unitAlarm = { alarmResources: resources([1]), message: 'Brand', organizationID: 1, eventID: 1 };
    const cases: [string, unknown][] = [
      ['neither form', { organizationID: 1 }],
      ['both forms', { ...unitAlarm, alarmResourceTemplateID: 10 }],
      ['template of another organisation', { alarmResourceTemplateID: 20, organizationID: 1 }],
      ['unknown template', { alarmResourceTemplateID: 99, organizationID: 1 }],
      ['eventID and eventName', { ...unitAlarm, eventName: 'Neu' }],
      ['neither eventID nor eventName', { alarmResources: resources([1]), message: 'Brand', organizationID: 1 }],
      ['a blank eventName', { alarmResources: resources([1]), message: 'Brand', organizationID: 1, eventName: '   ' }],
      ['an eventName over 128 characters', { alarmResources: resources([1]), message: 'Brand', organizationID: 1, eventName: 'x'.repeat(129) }],
      ['no units', { ...unitAlarm, alarmResources: resources([]) }],
      ['a unit of another organisation', { ...unitAlarm, alarmResources: resources([1, 3]) }],
      ['a unit twice', { ...unitAlarm, alarmResources: resources([1, 1]) }],
      ['a closed event', { ...unitAlarm, eventID: 2 }],
      ['an event of another organisation', { ...unitAlarm, eventID: 3 }],
      ['an unknown severity', { ...unitAlarm, eventSeverityLevel: 2 }],
      ['an empty message', { ...unitAlarm, message: '' }],
      ['a message over 960 characters', { ...unitAlarm, message: 'x'.repeat(961) }],
      ['an unknown member', { ...unitAlarm, priority: 'hoch' }],
      ['a list instead of an alarm', [unitAlarm]],
    ];
    for (const [label, body] of cases) assert.equal((await alarm(body)).status, 400, label);
    assert.equal((await alarm(unitAlarm, { 'content-type': 'text/plain' })).status, 415);
    assert.deepEqual((await sandbox.recorded()).alarms, [], 'nothing refused is recorded');
  });

  it('records a unit alarm for an open event and sets the severity it names', async () => {
    const body = { alarmResources: resources([2, 1]), message: '  nur Leerzeichen  ', organizationID: 1, eventID: 1, eventSeverityLevel: 3 };
    const answer = await alarm(body);
    assert.equal(answer.status, 201);
    assert.equal(answer.json().eventID, 1);
    const [recorded] = (await sandbox.recorded()).alarms;
    assert.deepEqual(recorded!.body, body, 'recorded as sent');
    assert.equal(recorded!.form, 'resources');
    assert.equal(recorded!.userId, 1);
    assert.equal((await openEvents()).find((e) => e.id === 1)?.severityLevel, 3);
  });

  it('opens a new event with its journal for an alarm that names one', async () => {
    const answer = await alarm({ alarmResources: resources([1]), message: 'Ausgelöste BMA', organizationID: 1, eventName: '  BMA Schule  ', eventSeverityLevel: 1 });
    assert.equal(answer.status, 201);
    const { eventID } = answer.json();
    const opened = (await openEvents()).find((e) => e.id === eventID);
    assert.equal(opened?.name, 'BMA Schule');
    const page = (await sandbox.request('GET', '/api/v1/events?organization=1&type=all&filter=open&limit=10&offset=0', { token: ella })).json();
    assert.equal(page.events[0].id, eventID, 'the newest event comes first');
    const journal = (await sandbox.request('GET', `/api/v1/journal/journals?event_id=${eventID}`, { token: ella })).json();
    assert.deepEqual(
      journal.entryList.entries.map((e: { text: string }) => e.text),
      ['SEVERITY_SET'],
    );
    assert.equal((await sandbox.recorded()).alarms[0]!.openedEvent, true);
  });

  it('records a template alarm, with a new event where the template names one', async () => {
    assert.equal((await alarm({ alarmResourceTemplateID: 10, organizationID: 1 })).status, 201);
    const greta = (await sandbox.signIn('greta')).access_token;
    const shared = await sandbox.request('POST', '/api/v1/alarm', { token: greta, json: { alarmResourceTemplateID: 20, organizationID: 2 } });
    assert.equal(shared.status, 201);
    const [first, second] = (await sandbox.recorded()).alarms;
    assert.deepEqual([first!.form, first!.eventId, first!.body], ['template', null, { alarmResourceTemplateID: 10, organizationID: 1 }]);
    assert.equal(second!.openedEvent, true);
    const events = (await sandbox.request('GET', '/api/v1/events/open?organization=2', { token: greta })).json();
    assert.ok(events.some((e: { id: number; name: string }) => e.id === second!.eventId && e.name === 'Probealarm'));
  });

  it('records tag triggers of the organisation that owns the tag', async () => {
    const trigger = (token: string, tagId: number) => sandbox.request('POST', `/api/v1/tags/${tagId}/trigger`, { token, json: {} });
    const greta = (await sandbox.signIn('greta')).access_token;
    assert.equal((await trigger(ella, 5)).status, 202);
    assert.equal((await trigger(greta, 5)).status, 403, 'greta may not alarm in organisation 1');
    assert.equal((await trigger(ella, 99)).status, 404);
    assert.deepEqual((await sandbox.recorded()).tagTriggers.map((t) => [t.tagId, t.userId]), [[5, 1]]);
  });
});
