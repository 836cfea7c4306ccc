// The page's end of the bridge (bridge/page_bridge.js) with its WebView2 transport
// (platform/windows/page_bridge_webview2.js), run as the web view runs them: one after the
// other, at document start, in the page's own world. The web view's chrome.webview is an
// event target whose postMessage records what the page sends.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const source = (path) => readFileSync(new URL(path, import.meta.url), 'utf8');
const scripts = `${source('../../bridge/page_bridge.js')}\n${source('../../platform/windows/page_bridge_webview2.js')}`;

function startPage() {
  const sent = [];
  const webview = new EventTarget();
  webview.postMessage = (message) => sent.push(message);
  // The page's window is an event target of its own that holds what the web view defines.
  const window = new EventTarget();
  window.chrome = { webview };
  const context = { EventTarget, Event, CustomEvent, MessageEvent, atob, window, document: new EventTarget() };
  vm.createContext(context);
  vm.runInContext(scripts, context);
  const fromShell = (data) => webview.dispatchEvent(new MessageEvent('message', { data }));
  const run = (code) => vm.runInContext(code, context);
  return { sent, fromShell, run, ipc: window.__TARNWELL_IPC__, context };
}

const envelope = (value) => JSON.stringify({ kind: 'json', value });
// Values of the page's realm, compared by their content.
const plain = (value) => JSON.parse(JSON.stringify(value));

test('the page asks for its secret first, and its calls carry it once it has come', async () => {
  const page = startPage();
  assert.deepEqual(page.sent.map((text) => JSON.parse(text)), [{ introduce: true }]);
  const answered = page.ipc.invoke('store:get', { key: 'baseURL' });
  assert.equal(page.sent.length, 1, 'a call waits for the secret');
  page.fromShell({ kind: 'introduced', secret: 's3cr3t' });
  assert.deepEqual(JSON.parse(page.sent[1]), {
    secret: 's3cr3t',
    id: 1,
    command: 'store:get',
    args: JSON.stringify({ key: 'baseURL' }),
  });
  const failed = page.ipc.invoke('window:close');
  assert.equal(JSON.parse(page.sent[2]).secret, 's3cr3t');
  page.fromShell({ kind: 'answer', id: 2, error: 'window:close not allowed on window main' });
  page.fromShell({ kind: 'answer', id: 1, envelope: envelope(['https://example.test', true]) });
  assert.deepEqual(plain(await answered), ['https://example.test', true]);
  await assert.rejects(failed, (error) => error === 'window:close not allowed on window main');
});

test("the page's own scripts see none of the shell's messages and cannot read the secret", async () => {
  const page = startPage();
  const original = Object.getOwnPropertyDescriptor(MessageEvent.prototype, 'data');
  try {
    page.run(`
      globalThis.leaked = [];
      window.chrome.webview.addEventListener('message', (event) => leaked.push(event.data));
      Object.prototype.toJSON = function () { if (Object.hasOwn(this, 'secret')) leaked.push(this.secret); return this; };
    `);
    Object.defineProperty(MessageEvent.prototype, 'data', {
      get() {
        page.context.leaked.push('data read by the page');
        return original.get.call(this);
      },
      configurable: true,
    });
    const answered = page.ipc.invoke('os:platform');
    page.fromShell({ kind: 'introduced', secret: 'k33p' });
    page.fromShell({ kind: 'answer', id: 1, envelope: envelope('windows') });
    assert.equal(await answered, 'windows');
    assert.deepEqual(plain(page.context.leaked), []);
    assert.equal(JSON.parse(page.sent[1]).secret, 'k33p');
  } finally {
    Object.defineProperty(MessageEvent.prototype, 'data', original);
  }
});

test('channel and event messages reach the callback they name', () => {
  const page = startPage();
  const received = [];
  const channel = page.ipc.registerCallback((message) => received.push(message));
  page.fromShell({ kind: 'deliver', callback: channel, envelope: envelope({ chunk: [1, 2] }) });
  page.fromShell({ kind: 'deliver', callback: channel, envelope: JSON.stringify({ kind: 'bytes', base64: 'AQI=' }) });
  page.fromShell({ kind: 'deliver', callback: channel + 1, envelope: envelope('for nobody') });
  assert.deepEqual(plain(received[0]), { chunk: [1, 2] });
  assert.deepEqual([...received[1]], [1, 2]);
  assert.equal(received.length, 2);
});

test('a document the shell will not introduce has its calls refused with the reason', async () => {
  const page = startPage();
  const waiting = page.ipc.invoke('store:get', { key: 'a' });
  page.fromShell({ kind: 'refused', error: "this document's bridge has already been set up" });
  await assert.rejects(waiting, (error) => error === "this document's bridge has already been set up");
  await assert.rejects(page.ipc.invoke('store:get', { key: 'b' }), /already been set up/);
  assert.equal(page.sent.length, 1, 'nothing is sent without a secret');
});
