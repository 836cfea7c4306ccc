import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchDesktop, makeUserHome, pagePath, shellOrigin, startSessionBus } from '../lib/desktop.mjs';
import { bridgeCall } from '../lib/bridge.mjs';
import { startForeignSite } from '../lib/foreign-site.mjs';
import { waitFor } from '../lib/processes.mjs';
import { installStandInHandler } from '../lib/stand-in-handler.mjs';

// The document's policy reports every refusal as an event: the proof that the browser
// looked at an injected element and turned it down.
const watchViolations = (driver) =>
  driver.executeScript(
    `window.__violations = [];
     document.addEventListener('securitypolicyviolation', (event) =>
       window.__violations.push({ directive: event.effectiveDirective, blocked: event.blockedURI }));`,
    [],
  );
const violations = (driver) => driver.executeScript('return window.__violations', []);

describe('the window stays the program’s', () => {
  let bus;
  let dirs;
  let app;
  let site;
  let handler;
  before(async () => {
    site = await startForeignSite();
    bus = await startSessionBus();
    dirs = await makeUserHome();
    handler = await installStandInHandler(dirs);
    app = await launchDesktop({ bus, dirs });
  });
  after(async () => {
    await app?.stop();
    await bus?.stop();
    await site?.stop();
  });

  test('a script the page injects does not run: no inline script, no handler attribute, no foreign source', async () => {
    const { driver } = app;
    await watchViolations(driver);
    await driver.executeScript(
      `const [origin] = arguments;
       const inline = document.createElement('script');
       inline.textContent = 'window.__ran = (window.__ran || []).concat("inline")';
       document.head.append(inline);
       document.body.insertAdjacentHTML('beforeend',
         '<img id="handler" src="data:," onerror="window.__ran = (window.__ran || []).concat(\\'handler\\')">');
       const foreign = document.createElement('script');
       foreign.src = origin + '/script.js';
       document.head.append(foreign);`,
      [site.origin],
    );
    const seen = await waitFor(
      async () => {
        const got = await violations(driver);
        const directives = got.map((violation) => violation.directive);
        return directives.filter((directive) => directive.startsWith('script-src')).length >= 3 ? got : false;
      },
      { what: 'the policy to refuse the three scripts' },
    );
    assert.ok(seen.some((violation) => violation.blocked.startsWith(site.origin)), JSON.stringify(seen));
    assert.equal(await driver.executeScript('return window.__ran ?? null', []), null);
    assert.deepEqual(site.requests, [], 'the foreign server was asked for the script');
  });

  test('location.href to another server leaves the view on the program and hands the address to the browser', async () => {
    const { driver } = app;
    const before = await pagePath(driver);
    const address = `${site.origin}/?from=location`;
    await driver.executeScript('location.href = arguments[0];', [address]);
    // The desktop's browser was given the address: the navigation was decided.
    await waitFor(async () => (await handler.opened()).includes(address), {
      what: 'the address to go to the desktop browser',
    });
    assert.equal(await driver.executeScript('return location.origin + location.pathname', []), `${shellOrigin}${before}`);
    assert.deepEqual(site.requests, [], 'the foreign server saw a request from the program');
    assert.equal((await bridgeCall(driver, 'app:name')).value, 'Orvane', 'the bridge still answers');
  });

  test('a new window, a form sent elsewhere and a plain link open nothing inside the program', async () => {
    const { driver } = app;
    await watchViolations(driver);
    const opened = await driver.executeScript(
      `const [origin] = arguments;
       const child = window.open(origin + '/?from=window-open');
       document.body.insertAdjacentHTML('beforeend',
         '<form id="out" method="post" action="' + origin + '/?from=form"><input name="x" value="1"></form>' +
         '<a id="plain" href="' + origin + '/?from=link">plain</a>');
       document.getElementById('out').submit();
       document.getElementById('plain').click();
       return child === null;`,
      [site.origin],
    );
    assert.equal(opened, true, 'window.open gave the page a window');
    await waitFor(async () => (await handler.opened()).includes(`${site.origin}/?from=link`), {
      what: 'the link to go to the desktop browser',
    }).catch(async (error) => {
      error.message += `\nhanded over: ${(await handler.opened()).join(', ')}\n${app.driverOutput().slice(-3000)}`;
      throw error;
    });
    await waitFor(async () => (await violations(driver)).some((violation) => violation.directive === 'form-action'), {
      what: 'the policy to refuse the form',
    });
    assert.equal(await driver.executeScript('return location.origin', []), shellOrigin);
    assert.deepEqual(site.requests, []);
  });

  test('a download is cancelled', async () => {
    const { driver } = app;
    await driver.executeScript(
      `const link = document.createElement('a');
       link.href = URL.createObjectURL(new Blob(['secret'], { type: 'application/octet-stream' }));
       link.download = 'saved.bin';
       document.body.append(link);
       link.click();`,
      [],
    );
    await waitFor(() => app.driverOutput().includes('cancelled a download'), { what: 'the shell to cancel the download' });
    assert.equal(await driver.executeScript('return location.origin', []), shellOrigin);
  });
});
