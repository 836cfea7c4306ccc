import assert from 'node:assert/strict';
import fs from 'node:fs';
import { describe, it } from 'node:test';
import { sandboxForThisFile, tokensFor } from './support.ts';

const MANIFEST = '/tarnwell-orvane-desktop/update.json';
const WEB_PAGE = 'https://attacker.example';

describe('test controls', async () => {
  const sandbox = await sandboxForThisFile();
  const { finn } = await tokensFor(sandbox, 'finn');
  const tokenFile = /^\[sandbox\] control token (.+)$/m.exec(sandbox.stderr())![1]!;
  const token = fs.readFileSync(tokenFile, 'utf8').trim();
  const wrongToken = token.replace(/^./, (c) => (c === 'A' ? 'B' : 'A'));

  const openEvents = async () =>
    (await sandbox.request('GET', '/api/v1/events/open?organization=1', { token: finn })).json().map((e: { id: number }) => e.id);

  /** What each control would change, and how to see that it did not. */
  const controls = [
    { method: 'POST', path: '/reset', json: { fixture: { organizations: [] } }, unchanged: async () => assert.ok((await openEvents()).includes(1)) },
    { method: 'POST', path: '/events/1/close', json: {}, unchanged: async () => assert.ok((await openEvents()).includes(1)) },
    {
      method: 'POST',
      path: '/failures',
      json: { path: '/api/v1/user', status: 500, times: 0 },
      unchanged: async () => assert.equal((await sandbox.request('GET', '/api/v1/user', { token: finn })).status, 200),
    },
    {
      method: 'POST',
      path: '/revoke-tokens',
      json: {},
      unchanged: async () => assert.equal((await sandbox.request('GET', '/api/v1/user', { token: finn })).status, 200),
    },
    {
      method: 'POST',
      path: '/update-release',
      json: { version: '9.9.9', contentBase64: Buffer.from('x').toString('base64') },
      unchanged: async () => assert.equal((await sandbox.request('GET', MANIFEST)).status, 204),
    },
    { method: 'GET', path: '/recorded', json: undefined, unchanged: async () => {} },
  ];

  /** Who may not drive them: any caller without this start's token, and any web page. */
  const callers: { who: string; headers: Record<string, string>; status: number }[] = [
    { who: 'no token', headers: {}, status: 401 },
    { who: 'a wrong token', headers: { authorization: `Bearer ${wrongToken}` }, status: 401 },
    { who: 'the token in another scheme', headers: { authorization: `Basic ${token}` }, status: 401 },
    { who: 'a page of another origin, with the token', headers: { authorization: `Bearer ${token}`, origin: WEB_PAGE }, status: 403 },
    { who: 'a sandboxed page, with the token', headers: { authorization: `Bearer ${token}`, origin: 'null' }, status: 403 },
    { who: 'a browser navigation, with the token', headers: { authorization: `Bearer ${token}`, 'sec-fetch-site': 'cross-site' }, status: 403 },
  ];

  it('keeps the token in a file of this user alone', () => {
    assert.equal(fs.statSync(tokenFile).mode & 0o777, 0o600);
    assert.match(token, /^[A-Za-z0-9_-]{43}$/, '32 random bytes');
  });

  for (const caller of callers) {
    it(`refuses ${caller.who} and changes nothing`, async () => {
      for (const control of controls) {
        const answer = await sandbox.request(control.method, `/__sandbox${control.path}`, { json: control.json, headers: caller.headers });
        assert.equal(answer.status, caller.status, `${control.method} ${control.path}: ${answer.text}`);
        assert.equal(answer.headers['access-control-allow-origin'], undefined);
        assert.doesNotMatch(answer.text, /Brand Scheune|alarms/, 'no data in the refusal');
        await control.unchanged();
      }
    });
  }

  it('answers a preflight of a web page without CORS headers', async () => {
    const answer = await sandbox.request('OPTIONS', '/__sandbox/reset', {
      headers: { origin: WEB_PAGE, 'access-control-request-method': 'POST', 'access-control-request-headers': 'authorization, content-type' },
    });
    assert.equal(answer.status, 403);
    assert.equal(answer.headers['access-control-allow-origin'], undefined);
    assert.equal(answer.headers['access-control-allow-headers'], undefined);
  });

  it('works with the token', async () => {
    await sandbox.control('POST', '/events/1/close', {});
    assert.ok(!(await openEvents()).includes(1));
    await sandbox.reset();
    assert.ok((await openEvents()).includes(1));
  });

  it('reads no file that a request names', async () => {
    for (const body of [
      { version: '9.9.9', file: '/etc/passwd' },
      { version: '9.9.9', file: '../../../../etc/passwd' },
      { version: '9.9.9', file: '/etc/passwd', contentBase64: 'eA==' },
      { version: '9.9.9', contentBase64: 'eA==', name: '../../etc/passwd' },
      { version: '../9.9.9', contentBase64: 'eA==' },
    ]) {
      const answer = await sandbox.request('POST', '/__sandbox/update-release', { json: body, headers: { authorization: `Bearer ${token}` } });
      assert.equal(answer.status, 400, JSON.stringify(body));
      assert.doesNotMatch(answer.text, /root:/);
    }
    const fixtureAsPath = await sandbox.request('POST', '/__sandbox/reset', { json: { fixture: '/etc/passwd' }, headers: { authorization: `Bearer ${token}` } });
    assert.equal(fixtureAsPath.status, 400);
    assert.equal((await sandbox.request('GET', MANIFEST)).status, 204, 'nothing was published');
    assert.ok((await openEvents()).includes(1), 'the data stayed');
  });
});
