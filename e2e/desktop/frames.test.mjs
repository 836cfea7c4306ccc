import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchDesktop } from '../lib/desktop.mjs';
import { startForeignSite } from '../lib/foreign-site.mjs';
import { waitFor } from '../lib/processes.mjs';
import { bridgeCall } from '../lib/bridge.mjs';

// What a hostile document inside the program's page would try: every way to the shell it
// can name, with the calls that would read the settings, write them and unprotect the
// stored refresh token. Each attempt either answers (a leak) or fails. The page's policy lets
// no script of the page run inside a frame, so the test runs it there itself (a WebDriver
// script, which no policy stops), as a script that got in anyway would.
const attack = async (frame, done) => {
  const calls = [
    ['store:open', { path: 'store.json', options: { autoSave: true } }],
    ['store:entries', { rid: 1 }],
    ['store:set', { rid: 1, key: `frame-${frame}`, value: 'written by a frame' }],
    ['store:unprotect', { value: 'v1.AAAA' }],
  ];
  const message = (command, args) => ({ command, args: JSON.stringify(args) });
  const routes = {
    'its own message handler': (command, args) =>
      window.webkit.messageHandlers.orvane.postMessage(message(command, args)),
    'its own message handler with a made-up secret': (command, args) =>
      window.webkit.messageHandlers.orvane.postMessage({ ...message(command, args), secret: '0'.repeat(64) }),
    'the top message handler': (command, args) =>
      window.top.webkit.messageHandlers.orvane.postMessage(message(command, args)),
    'its own bridge object': (command, args) => window.__TARNWELL_IPC__.invoke(command, args),
    'the parent bridge object': (command, args) => window.parent.__TARNWELL_IPC__.invoke(command, args),
    'a bridge event on the top document': (command, args) =>
      window.top.document.dispatchEvent(
        new CustomEvent('tarnwell-bridge:call', {
          detail: JSON.stringify({ id: 1, command, args: JSON.stringify(args) }),
          cancelable: true,
        }),
      ),
  };
  const outcomes = [];
  for (const [route, attempt] of Object.entries(routes)) {
    for (const [command, args] of calls) {
      try {
        outcomes.push({ route, command, answered: await attempt(command, args) });
      } catch (error) {
        outcomes.push({ route, command, failed: String(error?.message ?? error) });
      }
    }
  }
  done(outcomes);
};

// Runs the attack inside the frame `id` of the page and answers its outcomes.
async function attackFrom(driver, id) {
  const frame = await driver.findElement('css selector', `#${id}`);
  await driver.switchToFrame(frame);
  try {
    return await driver.executeAsyncScript(`(${attack})(arguments[0], arguments[1]);`, [id]);
  } finally {
    await driver.switchToParentFrame();
  }
}

// Puts a frame into the program's page; the top document notes what the page's policy refuses.
const addFrame = (driver, id, attributes) =>
  driver.executeScript(
    `const [id, attributes] = arguments;
     if (!window.__refused) {
       window.__refused = [];
       document.addEventListener('securitypolicyviolation', (event) =>
         window.__refused.push({ directive: event.effectiveDirective, blocked: event.blockedURI }));
     }
     const frame = document.createElement('iframe');
     frame.id = id;
     for (const [name, value] of Object.entries(attributes)) frame.setAttribute(name, value);
     document.body.append(frame);`,
    [id, attributes],
  );

describe('frames inside the program’s page', () => {
  let app;
  let site;
  before(async () => {
    site = await startForeignSite(
      '<!doctype html><title>foreign</title><script>window.parent.postMessage({ frame: "foreign" }, "*")</script>',
    );
    app = await launchDesktop();
  });
  after(async () => {
    await app?.stop();
    await site?.stop();
  });

  test('a sandboxed srcdoc frame and an empty frame reach nothing of the shell, and nothing is written', async () => {
    const { driver } = app;
    const file = path.join(app.dirs.config, 'com.tarnwell.quickactions', 'store.json');
    const store = await bridgeCall(driver, 'store:open', { path: 'store.json', options: { autoSave: true } });
    assert.equal(typeof store.value, 'number', JSON.stringify(store));

    // A data: frame is not even loaded: the page's policy embeds nothing.
    await addFrame(driver, 'data-frame', { src: 'data:text/html;charset=utf-8,<p>data</p>' });
    await waitFor(
      async () => (await driver.executeScript('return window.__refused', [])).some((r) => r.directive === 'frame-src'),
      { what: 'the page’s policy to refuse the data: frame' },
    );
    await addFrame(driver, 'srcdoc-frame', { sandbox: 'allow-scripts', srcdoc: '<p>srcdoc</p>' });
    await addFrame(driver, 'sandboxed-blank', { sandbox: 'allow-scripts' });
    for (const frame of ['srcdoc-frame', 'sandboxed-blank']) {
      const outcomes = await attackFrom(driver, frame);
      assert.equal(outcomes.length, 24, `${frame}: every route with every call`);
      for (const outcome of outcomes) {
        assert.equal('answered' in outcome, false, `${frame} got an answer: ${JSON.stringify(outcome)}`);
        assert.match(outcome.failed, /.+/, `${frame}: ${JSON.stringify(outcome)}`);
      }
    }

    // The top document's own calls still work; once its write has landed, any write a frame
    // could have made before it would have landed too.
    assert.deepEqual(
      await bridgeCall(driver, 'store:set', { rid: store.value, key: 'after-frames', value: 'top document' }),
      { value: null },
    );
    const stored = await waitFor(
      async () => {
        const entries = JSON.parse(await fs.readFile(file, 'utf8'));
        return entries['after-frames'] ? entries : false;
      },
      { what: 'the top document’s value in store.json' },
    );
    assert.deepEqual(
      Object.keys(stored).filter((key) => key.startsWith('frame-')),
      [],
      JSON.stringify(stored),
    );
    assert.equal(stored.baseURL, 'https://localhost:8443');
  });

  test('a frame of another origin is refused before it asks its server', async () => {
    const { driver } = app;
    await addFrame(driver, 'foreign-frame', { src: `${site.origin}/frame.html?token=secret-looking` });
    const refusal = await waitFor(
      async () =>
        (await driver.executeScript('return window.__refused', [])).find((r) => r.blocked.startsWith(site.origin)) ??
        false,
      { what: 'the page’s policy to refuse the foreign frame' },
    );
    assert.equal(refusal.directive, 'frame-src');
    assert.deepEqual(site.requests, [], 'the foreign server was asked');
    // The refused frame keeps its empty first document, which belongs to the page.
    const frame = await driver.executeScript(
      `const frame = document.getElementById('foreign-frame');
       return { url: frame.contentDocument?.URL, content: frame.contentDocument?.body?.innerHTML ?? '' };`,
      [],
    );
    assert.deepEqual(frame, { url: 'about:blank', content: '' });
    assert.equal(app.driverOutput().includes('secret-looking'), false, 'the log names only the origin');
    // The page is unharmed and its bridge answers.
    assert.equal((await bridgeCall(driver, 'app:name')).value, 'Orvane');
  });
});
