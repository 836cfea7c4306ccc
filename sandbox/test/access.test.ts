import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { generateKeyPair, SignJWT } from 'jose';
import { rolesAllow } from '../src/access.ts';
import type { Role } from '../src/store.ts';
import { sandboxForThisFile, tokensFor } from './support.ts';

describe('the access rule', () => {
  const role = (organizationId: number, role_access: Role['role_access']): Role => ({ id: 1, name: 'r', associatedOrganizationID: organizationId, role_access });
  const journalAll = ['get', 'post', 'put', 'patch', 'delete'];
  const cases: [string, Role[], string, string[], number, boolean][] = [
    ['roles of another organisation grant nothing', [role(7, [{ endpoints: ['unit'], methods: ['get'] }])], 'unit', ['get'], 8, false],
    ['an entry without endpoints grants nothing', [role(7, [{ methods: ['get'] }])], 'unit', ['get'], 7, false],
    ['absent access grants nothing', [role(7, null), role(7, undefined)], 'unit', ['get'], 7, false],
    ['every method is needed', [role(7, [{ endpoints: ['journal'], methods: journalAll.slice(0, 4) }])], 'journal', journalAll, 7, false],
    ['methods of several roles add up', [role(7, [{ endpoints: ['journal'], methods: ['get', 'post', 'put'] }]), role(7, [{ endpoints: ['journal'], methods: ['patch', 'delete'] }])], 'journal', journalAll, 7, true],
    ['a service that no entry names fails', [role(7, [{ endpoints: ['unit'], methods: ['get'] }])], 'alarm', ['get'], 7, false],
    ['methods compare exactly', [role(7, [{ endpoints: ['unit'], methods: ['GET'] }])], 'unit', ['get'], 7, false],
    ['a granted method passes', [role(7, [{ endpoints: ['unit', 'event'], methods: ['get'] }])], 'event', ['get'], 7, true],
  ];
  for (const [label, roles, service, methods, organizationId, expected] of cases) {
    it(label, () => assert.equal(rolesAllow(roles, service, methods, organizationId), expected));
  }
});

describe('the API answers 401 without a valid token and 403 without the role', async () => {
  const sandbox = await sandboxForThisFile({ audiences: ['https://localhost'] });
  const tokens = await tokensFor(sandbox, 'ella', 'finn', 'greta', 'hugo', 'ida');

  it('refuses requests without a valid access token', async () => {
    const ella = await sandbox.signIn('ella');
    const { privateKey } = await generateKeyPair('RS256');
    const forged = await new SignJWT({ client_id: 'orvane' })
      .setProtectedHeader({ alg: 'RS256', typ: 'at+jwt' })
      .setSubject('1')
      .setIssuer(sandbox.issuer)
      .setAudience(sandbox.serviceUrl)
      .setIssuedAt()
      .setExpirationTime('5m')
      .sign(privateKey);
    const cases: [string, string | undefined][] = [
      ['no header', undefined],
      ['another scheme', `Basic ${Buffer.from('ella:tarnwell').toString('base64')}`],
      ['not a token', 'Bearer nonsense'],
      ['signed by another key', `Bearer ${forged}`],
      ['an ID token', `Bearer ${ella.id_token}`],
    ];
    for (const [label, authorization] of cases) {
      const answer = await sandbox.request('GET', '/api/v1/user', { headers: authorization ? { authorization } : {} });
      assert.equal(answer.status, 401, label);
      assert.match(String(answer.headers['www-authenticate']), /^Bearer /, label);
      assert.equal(answer.json().status, 401, label);
    }
  });

  it('accepts tokens for every configured audience', async () => {
    const other = await sandbox.signIn('ella', { audience: 'https://localhost' });
    assert.equal((await sandbox.request('GET', '/api/v1/user', { token: other.access_token })).status, 200);
    const none = await sandbox.signIn('ella', { audience: '' });
    assert.equal((await sandbox.request('GET', '/api/v1/user', { token: none.access_token })).status, 200, 'no audience means the service itself');
  });

  it('decides organisation-scoped requests by the roles in that organisation', async () => {
    const template2 = { alarmResourceTemplateID: 20, organizationID: 2 };
    const template1 = { alarmResourceTemplateID: 10, organizationID: 1 };
    const cases: [string, string, string, unknown, number][] = [
      ['ella', 'GET', '/api/v1/units?organization=1&all=true', undefined, 200],
      ['greta', 'GET', '/api/v1/units?organization=1&all=true', undefined, 200],
      ['finn', 'GET', '/api/v1/units?organization=1&all=true', undefined, 403],
      ['ella', 'GET', '/api/v1/units?organization=2&all=true', undefined, 403],
      ['ella', 'GET', '/api/v1/units?organization=99&all=true', undefined, 403],
      ['greta', 'GET', '/api/v1/unit/categories?organization_id=1&all=true', undefined, 200],
      ['finn', 'GET', '/api/v1/unit/categories?organization_id=1&all=true', undefined, 403],
      ['greta', 'GET', '/api/v1/events/open?organization=1', undefined, 403],
      ['greta', 'GET', '/api/v1/events/open?organization=2', undefined, 200],
      ['finn', 'GET', '/api/v1/events?organization=1&type=all&filter=open&limit=10&offset=0', undefined, 200],
      ['greta', 'GET', '/api/v1/events?organization=1&type=all&filter=open&limit=10&offset=0', undefined, 403],
      ['finn', 'GET', '/api/v1/event/1', undefined, 200],
      ['greta', 'GET', '/api/v1/event/1', undefined, 403],
      ['greta', 'GET', '/api/v1/event/3', undefined, 200],
      ['greta', 'GET', '/api/v1/events/severities?organizationID=1', undefined, 403],
      ['ella', 'GET', '/api/v1/events/severities?organizationID=1', undefined, 200],
      ['ella', 'GET', '/api/v1/organization/1/quick-actions', undefined, 200],
      ['finn', 'GET', '/api/v1/organization/1/quick-actions', undefined, 403],
      // Read with the right that opens the screen: setting alarms off, no "get" needed.
      ['ida', 'GET', '/api/v1/organization/1/quick-actions', undefined, 200],
      ['greta', 'GET', '/api/v1/organization/1/quick-actions', undefined, 403],
      ['ida', 'POST', '/api/v1/alarm', template1, 201],
      ['ida', 'GET', '/api/v1/units?organization=1&all=true', undefined, 403],
      ['ella', 'GET', '/api/v1/users?organization=1', undefined, 200],
      ['finn', 'GET', '/api/v1/users?organization=1', undefined, 403],
      ['ella', 'GET', '/api/v1/labels?organization=1&type=all&all=true', undefined, 200],
      ['finn', 'GET', '/api/v1/labels?organization=1&type=all&all=true', undefined, 403],
      ['finn', 'GET', '/api/v1/journal/journals?event_id=1', undefined, 200],
      ['greta', 'GET', '/api/v1/journal/journals?event_id=1', undefined, 403],
      ['finn', 'GET', '/api/v1/journal/categories?organization_id=1&all=true', undefined, 200],
      ['greta', 'GET', '/api/v1/journal/categories?organization_id=1&all=true', undefined, 403],
      ['greta', 'PUT', '/api/v1/journal/journals/1/lock', {}, 403],
      ['greta', 'POST', '/api/v1/alarm', template1, 403],
      ['greta', 'POST', '/api/v1/alarm', template2, 201],
      ['finn', 'POST', '/api/v1/alarm', template1, 403],
      ['hugo', 'GET', '/api/v1/units?organization=1&all=true', undefined, 403],
      // Fellow members may name each other (the journal shows who holds its lock).
      ['finn', 'GET', '/api/v1/user/1?organization=1', undefined, 200],
      ['finn', 'GET', '/api/v1/user/3?organization=2', undefined, 403],
      ['hugo', 'GET', '/api/v1/user/1?organization=1', undefined, 403],
      ['ella', 'GET', '/api/v1/user/4?organization=1', undefined, 404],
      ['ella', 'GET', '/api/v1/units', undefined, 400],
      ['ella', 'GET', '/api/v1/units?organization=abc', undefined, 400],
    ];
    const failures: string[] = [];
    for (const [user, method, path, json, expected] of cases) {
      const answer = await sandbox.request(method, path, { token: tokens[user], ...(json === undefined ? {} : { json }) });
      if (answer.status !== expected) failures.push(`${user} ${method} ${path}: ${answer.status}, expected ${expected}`);
    }
    assert.deepEqual(failures, []);
  });

  it('lists only the organisations and roles of the signed-in user', async () => {
    const get = async (user: string, path: string) => (await sandbox.request('GET', path, { token: tokens[user] })).json();
    assert.deepEqual(await get('greta', '/api/v1/organizations'), [
      { id: 1, name: 'Feuerwehr Adorf' },
      { id: 2, name: 'THW Bestadt' },
    ]);
    assert.deepEqual(await get('hugo', '/api/v1/organizations'), []);
    assert.deepEqual(await get('hugo', '/api/v1/rbac/user'), { roles: [] });
    const { roles } = await get('greta', '/api/v1/rbac/user');
    assert.deepEqual(
      roles.map((r: Role) => [r.associatedOrganizationID, r.role_access]),
      [
        [1, [{ endpoints: ['unit'], methods: ['get'] }]],
        [2, [{ endpoints: ['alarm', 'unit', 'event'], methods: ['get', 'post'] }]],
      ],
    );
    const me = await get('greta', '/api/v1/user');
    assert.deepEqual(me, { id: 3, name: 'Greta', surname: 'Gold', email: 'greta@example.test', availableStatus: 2 });
  });

  it('reads back the user settings that were written', async () => {
    const put = (json: unknown, headers?: Record<string, string>) =>
      sandbox.request('PUT', '/api/v1/user-settings', { token: tokens['ella'], json, ...(headers ? { headers } : {}) });
    assert.deepEqual((await sandbox.request('GET', '/api/v1/user-settings', { token: tokens['ella'] })).json(), {});
    assert.equal((await put({ defaultOrganizationId: 1, theme: { dark: true } })).status, 200);
    assert.deepEqual((await sandbox.request('GET', '/api/v1/user-settings', { token: tokens['ella'] })).json(), {
      defaultOrganizationId: 1,
      theme: { dark: true },
    });
    assert.deepEqual((await sandbox.request('GET', '/api/v1/user-settings', { token: tokens['finn'] })).json(), {}, 'settings are per user');
    assert.equal((await put({ defaultOrganizationId: 2 })).status, 400, 'not an organisation of the user');
    assert.equal((await put({ defaultOrganizationId: 1 }, { 'content-type': 'text/plain' })).status, 415);
    assert.equal((await put([1, 2])).status, 400);
  });
});
