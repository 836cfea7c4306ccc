import assert from 'node:assert/strict';
import { once } from 'node:events';
import net from 'node:net';
import { after, before, describe, test } from 'node:test';
import { startSandbox } from '../../sandbox/harness.mjs';
import { closeProgram, launchDesktop, sandboxTrust } from '../lib/desktop.mjs';
import { waitFor } from '../lib/processes.mjs';

// One request through the shell's HTTP client, the way the page's fetch does it:
// prepare, send, then the body over a channel (pieces end in 0, the end is a lone 1).
const shellRequest = (driver, url, method = 'GET') =>
  driver.executeAsyncScript(
    `const [url, method, done] = arguments;
     const ipc = window.__TARNWELL_IPC__;
     (async () => {
       const rid = await ipc.invoke('http:prepare', { clientConfig: { method, url, headers: [], data: null } });
       const response = await ipc.invoke('http:send', { rid });
       const pieces = [];
       let ended;
       const finished = new Promise((resolve) => { ended = resolve; });
       const channel = ipc.registerCallback((message) => {
         if (message.length === 1 && message[0] === 1) ended();
         else pieces.push(...message.slice(0, -1));
       });
       await ipc.invoke('http:read_body', { rid: response.rid, streamChannel: channel });
       await finished;
       return { status: response.status, url: response.url, body: new TextDecoder().decode(new Uint8Array(pieces)) };
     })().then(done, (failure) => done({ failure: String(failure) }));`,
    [url, method],
  );

// The same request in one call: the head with the whole body (base64) in the answer.
const shellFetchInOneCall = (driver, url) =>
  driver.executeAsyncScript(
    `const [url, done] = arguments;
     window.__TARNWELL_IPC__.invoke('http:fetch', { clientConfig: { method: 'GET', url, headers: [], data: null } }).then(
       ({ status, url, body, rid }) => done({ status, url, handle: rid !== undefined, body: atob(body ?? '') }),
       (failure) => done({ failure: String(failure) }));`,
    [url],
  );

describe("the page's requests through the shell's HTTP client", () => {
  let sandbox;
  let app;
  before(async () => {
    sandbox = await startSandbox({ port: 0 });
    app = await launchDesktop({ env: sandboxTrust(sandbox) });
  });
  after(async () => {
    await app?.stop();
    await sandbox?.stop();
  });

  test('reach an https service outside the page origin', async () => {
    const answer = await shellRequest(app.driver, `${sandbox.serviceUrl}/sso/.well-known/openid-configuration`);
    assert.equal(answer.failure, undefined);
    assert.equal(answer.status, 200);
    assert.equal(JSON.parse(answer.body).issuer, sandbox.issuer);
  });

  test('are refused for plain http before anything is sent', async () => {
    const address = sandbox.serviceUrl.replace('https:', 'http:') + '/healthz';
    const answer = await shellRequest(app.driver, address);
    assert.equal(answer.failure, `url not allowed on the configured scope: ${address}`);
  });

  test('get a 401 from the API without a token, as data and not as a failure', async () => {
    const answer = await shellRequest(app.driver, `${sandbox.apiUrl}/user`);
    assert.equal(answer.status, 401);
  });

  test('answer in one call with the head and the whole body', async () => {
    const address = `${sandbox.serviceUrl}/sso/.well-known/openid-configuration`;
    const answer = await shellFetchInOneCall(app.driver, address);
    assert.equal(answer.failure, undefined);
    assert.deepEqual([answer.status, answer.url, answer.handle], [200, address, false]);
    assert.equal(JSON.parse(answer.body).issuer, sandbox.issuer);
    const plain = sandbox.serviceUrl.replace('https:', 'http:') + '/healthz';
    assert.deepEqual(await shellFetchInOneCall(app.driver, plain), {
      failure: `url not allowed on the configured scope: ${plain}`,
    });
  });
});

describe('quitting the program while a page request waits for its server', () => {
  let silent;
  let app;
  const peers = [];
  before(async () => {
    // Accepts connections and never answers: libcurl alone would wait minutes for it.
    silent = net.createServer((peer) => peers.push(peer));
    silent.listen(0, '127.0.0.1');
    await once(silent, 'listening');
    app = await launchDesktop();
  });
  after(async () => {
    await app?.stop();
    for (const peer of peers) peer.destroy();
    silent?.close();
  });

  test('ends the request and lets the program exit', async () => {
    const { driver } = app;
    const contacted = once(silent, 'connection');
    const prepared = await driver.executeAsyncScript(
      `const [url, done] = arguments;
       const ipc = window.__TARNWELL_IPC__;
       ipc.invoke('http:prepare', { clientConfig: { method: 'GET', url, headers: [], data: null } }).then(
         (rid) => { window.__waitingSend = ipc.invoke('http:send', { rid }); done({ value: rid }); },
         (failure) => done({ failure: String(failure) }));`,
      [`https://127.0.0.1:${silent.address().port}/`],
    );
    assert.equal(prepared.failure, undefined);
    await contacted;

    // The end of the session closes the window, and the program ends as a user's close ends it.
    await closeProgram(app);
  });
});
