import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import type { FixtureInput } from '../src/fixture.ts';
import { sandboxForThisFile, tokensFor } from './support.ts';
import { smallFixture } from './small-fixture.ts';

/** 23 open events, many starting at the same moment, and 4 closed ones. */
const manyEvents: FixtureInput = {
  ...smallFixture,
  events: [
    ...Array.from({ length: 23 }, (_, i) => ({
      id: i + 1,
      organizationId: 1,
      name: `Einsatz ${i + 1}`,
      startDate: `2025-04-0${(i % 3) + 1}T08:00:00Z`,
    })),
    ...Array.from({ length: 4 }, (_, i) => ({
      id: 100 + i,
      organizationId: 1,
      name: `Abgeschlossen ${i + 1}`,
      startDate: '2025-01-01T08:00:00Z',
      closed: true,
    })),
  ],
};

describe('paged events', async () => {
  const sandbox = await sandboxForThisFile({ fixture: manyEvents });
  const { finn } = await tokensFor(sandbox, 'finn');
  const page = async (filter: string, limit: number, offset: number) => {
    const answer = await sandbox.request('GET', `/api/v1/events?organization=1&type=all&filter=${filter}&limit=${limit}&offset=${offset}`, { token: finn });
    assert.equal(answer.status, 200, answer.text);
    return answer.json() as { events: { id: number; startDate: string }[]; totalEvents: number };
  };

  it('pages without gaps or repeats, newest first, with the total of the filter', async () => {
    const seen: number[] = [];
    for (const offset of [0, 10, 20]) {
      const { events, totalEvents } = await page('open', 10, offset);
      assert.equal(totalEvents, 23);
      seen.push(...events.map((e) => e.id));
    }
    assert.equal(seen.length, 23);
    assert.equal(new Set(seen).size, 23);
    const all = (await page('open', 100, 0)).events;
    assert.deepEqual(seen, all.map((e) => e.id), 'pages follow one stable order');
    const starts = all.map((e) => Date.parse(e.startDate));
    assert.deepEqual(starts, [...starts].sort((a, b) => b - a));

    assert.deepEqual(await page('closed', 10, 0).then((p) => [p.events.length, p.totalEvents]), [4, 4]);
    assert.deepEqual(await page('open', 10, 30).then((p) => [p.events.length, p.totalEvents]), [0, 23]);
    const open = await sandbox.request('GET', '/api/v1/events/open?organization=1', { token: finn });
    assert.equal(open.json().length, 23);
  });

  it('refuses paging values out of range', async () => {
    for (const query of ['limit=0', 'limit=101', 'offset=-1', 'filter=all', 'type=normal', 'limit=ten']) {
      const answer = await sandbox.request('GET', `/api/v1/events?organization=1&${query}`, { token: finn });
      assert.equal(answer.status, 400, query);
    }
  });
});

describe('test controls', async () => {
  const sandbox = await sandboxForThisFile();
  const { ella } = await tokensFor(sandbox, 'ella');
  const units = () => sandbox.request('GET', '/api/v1/units?organization=1&all=true', { token: ella });

  it('reset loads a fixture of the test and restores the start fixture', async () => {
    await sandbox.reset({ ...smallFixture, alarmTemplates: [], units: [{ id: 7, organizationId: 1, name: 'ELW 1' }] });
    assert.deepEqual((await units()).json().units.map((u: { name: string }) => u.name), ['ELW 1']);
    await sandbox.reset();
    assert.deepEqual((await units()).json().units.map((u: { name: string }) => u.name), ['HLF 20', 'DLK 23']);
    await assert.rejects(sandbox.reset({ organizations: [{ id: 1, name: 'x' }], users: [], memberships: [{ userId: 5, organizationId: 1, roles: [] }] }), /user 5 does not exist/);

    await sandbox.reset({
      ...smallFixture,
      users: smallFixture.users.filter((u) => u.id !== 1),
      memberships: smallFixture.memberships!.filter((m) => m.userId !== 1),
    });
    assert.equal((await units()).status, 401, 'a token of an account the fixture lacks is refused');
    await sandbox.reset();
  });

  it('records every API request with the status it got, never the token', async () => {
    await sandbox.reset();
    await units();
    await sandbox.request('GET', '/api/v1/units?organization=1&all=true');
    await sandbox.request('PUT', '/api/v1/user-settings', { token: ella, json: { defaultOrganizationId: 9 } });
    const { requests } = await sandbox.recorded();
    assert.deepEqual(
      requests.map((r) => [r.method, r.path, r.query, r.status, r.bearer]),
      [
        ['GET', '/api/v1/units', 'organization=1&all=true', 200, true],
        ['GET', '/api/v1/units', 'organization=1&all=true', 401, false],
        ['PUT', '/api/v1/user-settings', '', 400, true],
      ],
    );
    assert.equal(requests[2]!.contentType, 'application/json');
    assert.ok(!JSON.stringify(requests).includes(ella));
  });

  it('makes chosen requests fail with a status, after a delay, or by dropping the connection', async () => {
    await sandbox.failNext({ path: '/api/v1/units', status: 503 });
    const failed = await units();
    assert.equal(failed.status, 503);
    assert.equal(failed.json().error, 'injected');
    assert.equal((await units()).status, 200, 'a rule applies once by default');

    await sandbox.failNext({ path: '/api/v1/unit*', method: 'get', status: 500, body: '<html>kaputt</html>', times: 2 });
    assert.equal((await units()).status, 500);
    const second = await sandbox.request('GET', '/api/v1/unit/categories?organization_id=1&all=true', { token: ella });
    assert.equal(second.status, 500);
    assert.equal(second.text, '<html>kaputt</html>');
    assert.equal((await units()).status, 200);

    await sandbox.failNext({ path: '/api/v1/units', delayMs: 50 });
    assert.equal((await units()).status, 200, 'a delay alone lets the request through');

    await sandbox.failNext({ path: '/api/v1/units', drop: true });
    await assert.rejects(units(), /socket hang up|ECONNRESET/);

    await sandbox.failNext({ path: '/sso/.well-known/openid-configuration', status: 502, times: 0 });
    assert.equal((await sandbox.request('GET', `${sandbox.issuer}/.well-known/openid-configuration`)).status, 502);
    assert.equal((await sandbox.request('GET', `${sandbox.issuer}/.well-known/openid-configuration`)).status, 502);
    await sandbox.clearFailures();
    assert.equal((await sandbox.request('GET', `${sandbox.issuer}/.well-known/openid-configuration`)).status, 200);
  });
});

describe('bare answers to writes', async () => {
  const sandbox = await sandboxForThisFile();
  const { ella } = await tokensFor(sandbox, 'ella');
  const journalId = (await sandbox.request('GET', '/api/v1/journal/journals?event_id=1', { token: ella })).json().id as number;
  const lockPath = `/api/v1/journal/journals/${journalId}/lock`;
  const entriesPath = `/api/v1/journal/journals/${journalId}/entries`;
  const alarm = () => sandbox.request('POST', '/api/v1/alarm', { token: ella, json: { alarmResourceTemplateID: 10, organizationID: 1 } });
  const lock = () => sandbox.request('PUT', lockPath, { token: ella, json: {} });
  const entry = () =>
    sandbox.request('POST', entriesPath, {
      token: ella,
      json: { journalId, categoryId: 1, text: 'Lage', location: '', attachment: '', customTime: '2025-03-01T10:15:00.000Z' },
    });

  it('does the write, records it, and answers as the rule says', async () => {
    const cases = [
      { name: 'a 201 without a body', send: alarm, path: '/api/v1/alarm', rule: { status: 201 }, body: '', type: 'application/json', record: 'alarms' },
      { name: 'a 204 announced as JSON', send: lock, path: lockPath, rule: { status: 204 }, body: '', type: 'application/json', record: 'lockChanges' },
      { name: 'text that is no JSON', send: entry, path: entriesPath, rule: { status: 200, body: 'OK' }, body: 'OK', type: 'application/json', record: 'entries' },
      { name: 'no content type', send: alarm, path: '/api/v1/alarm', rule: { status: 202, body: 'angenommen', contentType: null }, body: 'angenommen', type: undefined, record: 'alarms' },
    ] as const;
    for (const { name, send, path, rule, body, type, record } of cases) {
      await sandbox.reset();
      // Only the holder of the lock writes entries.
      if (record === 'entries') assert.equal((await lock()).status, 200);
      await sandbox.answerNext({ path, method: path === lockPath ? 'PUT' : 'POST', ...rule });
      const answer = await send();
      assert.deepEqual(
        { status: answer.status, body: answer.text, type: answer.headers['content-type'], length: answer.headers['content-length'] },
        { status: rule.status, body, type, length: rule.status === 204 ? undefined : String(Buffer.byteLength(body)) },
        name,
      );
      const recorded = await sandbox.recorded();
      assert.equal(recorded[record].length, 1, `${name}: the write was done`);
      assert.equal(recorded.requests.at(-1)!.status, rule.status, `${name}: recorded with the status sent`);
      assert.notEqual((await send()).text, body, `${name}: the rule applies once by default`);
    }
  });

  it('leaves a refused write its answer and keeps the rule for the next write that succeeds', async () => {
    await sandbox.reset();
    await sandbox.answerNext({ path: '/api/v1/alarm', status: 201 });
    const refused = await sandbox.request('POST', '/api/v1/alarm', { token: ella, json: { organizationID: 1 } });
    assert.equal(refused.status, 400);
    assert.equal(refused.json().status, 400);
    assert.equal((await alarm()).text, '');

    await sandbox.answerNext({ path: '/api/v1/alarm', status: 201, times: 0 });
    await sandbox.reset();
    assert.notEqual((await alarm()).text, '', 'a reset clears the rules');
    await sandbox.answerNext({ path: '/api/v1/alarm', status: 201, times: 0 });
    await sandbox.clearAnswers();
    assert.notEqual((await alarm()).text, '', 'and so does clearAnswers');
  });

  it('refuses a rule it cannot send', async () => {
    for (const rule of [{ path: '/api/v1/alarm', status: 409 }, { path: '/api/v1/alarm', status: 204, body: '{}' }, { path: 'api', status: 201 }]) {
      await assert.rejects(sandbox.answerNext(rule), /failed: 400/, JSON.stringify(rule));
    }
  });
});

describe('revoking tokens', async () => {
  const sandbox = await sandboxForThisFile();

  it('refuses the revoked user\'s access and refresh tokens, and nobody else\'s', async () => {
    const [ella, finn] = await Promise.all([sandbox.signIn('ella'), sandbox.signIn('finn')]);
    const me = (token: string) => sandbox.request('GET', '/api/v1/user', { token }).then((a) => a.status);
    const refresh = (token: string) =>
      sandbox.request('POST', `${sandbox.issuer}/connect/token`, { form: { grant_type: 'refresh_token', refresh_token: token, client_id: 'orvane' } }).then((a) => a.status);

    await sandbox.revokeTokens(1);
    assert.deepEqual([await me(ella.access_token), await refresh(ella.refresh_token!)], [401, 400]);
    assert.equal(await me(finn.access_token), 200);
    assert.equal(await me((await sandbox.signIn('ella')).access_token), 200, 'a new sign-in gets new tokens');

    await sandbox.revokeTokens();
    assert.deepEqual([await me(finn.access_token), await refresh(finn.refresh_token!)], [401, 400]);
  });
});

describe('a sandbox without test controls', async () => {
  const sandbox = await sandboxForThisFile({ testControls: false });

  it('has no control endpoints', async () => {
    assert.equal((await sandbox.request('POST', '/__sandbox/reset', { json: {} })).status, 404);
    assert.equal((await sandbox.request('GET', '/__sandbox/recorded')).status, 404);
    assert.equal((await sandbox.request('GET', '/healthz')).status, 200);
  });
});
