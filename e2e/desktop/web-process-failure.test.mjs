import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  accessibilityBusAddress,
  accessibleProgramEnvironment,
  findNodes,
  waitForTree,
} from '../lib/accessibility.mjs';
import {
  childProcesses,
  launchDesktop,
  makeUserHome,
  processHasEnded,
  repositoryRoot,
  shellOrigin,
  startSessionBus,
  waitForAppReady,
} from '../lib/desktop.mjs';
import { waitFor } from '../lib/processes.mjs';
import { findProgramWindow, focusWindow, xdotool } from '../lib/window-focus.mjs';

// The fault (shell/tests/support/web_process_fault.cpp) is preloaded into the program from a
// folder of LD_LIBRARY_PATH, which WebKit's sandbox shows to the web process: while the file
// "web-process-fails" lies beside it, every web process ends as soon as it has started.
const faultLibrary = path.join(repositoryRoot, 'build/shell/test-support/libweb-process-fault.so');
const restartLimit = 3;

const restartLine = /the web process ended unexpectedly \(crashed\); loading tarnwell:\/\/localhost\/\S* again in \d+ ms/g;
const giveUpLine = /the web process ended unexpectedly again \(crashed\) after (\d+) restart\(s\) within a minute/;
const retryLine = /trying the page again at the user's request: loading tarnwell:\/\/localhost\//;

/** Every process below `pid`, with its command name. */
async function descendants(pid) {
  const found = [];
  for (const child of await childProcesses(pid).catch(() => [])) {
    const name = (await fs.readFile(`/proc/${child}/comm`, 'utf8').catch(() => '')).trim();
    found.push({ pid: child, name }, ...(await descendants(child)));
  }
  return found;
}

const shown = (role, name) => (node) => node.shown && node.role === role && node.name === name;

// The failure page as a screen reader sees it, under the window's title bar; false until then.
function failurePageUnderTitleBar(tree) {
  const [frame] = findNodes(tree, shown('frame', 'Tarnwell Orvane'));
  if (!frame) return false;
  const [titleLabel] = findNodes(frame, shown('label', 'Tarnwell Orvane'));
  const [close] = findNodes(frame, shown('push button', 'Close'));
  const [reason] = findNodes(frame, shown('label', 'Tarnwell Orvane kann die Anzeige nicht starten'));
  const [retry] = findNodes(frame, shown('push button', 'Erneut versuchen'));
  const webView = findNodes(frame, (node) => node.shown && node.name === 'WebKitWebView');
  return titleLabel && close && reason && retry ? { close, reason, retry, webView } : false;
}

async function webProcesses(app) {
  const named = (await descendants(app.driverPid())).filter((process) => process.name === 'WebKitWebProces');
  const ended = await Promise.all(named.map(({ pid }) => processHasEnded(pid)));
  return named.filter((_, index) => !ended[index]);
}

describe('a web process that keeps failing', () => {
  let app;
  let bus;
  let accessibilityBus;
  let dirs;
  let faultFolder;
  before(async () => {
    bus = await startSessionBus();
    accessibilityBus = await accessibilityBusAddress(bus);
    dirs = await makeUserHome();
    faultFolder = path.join(dirs.home, 'fault');
    await fs.mkdir(faultFolder);
    const preload = path.join(faultFolder, path.basename(faultLibrary));
    await fs.copyFile(faultLibrary, preload);
    const libraryPath = [faultFolder, process.env.LD_LIBRARY_PATH].filter(Boolean).join(':');
    app = await launchDesktop({
      bus,
      dirs,
      env: { LD_LIBRARY_PATH: libraryPath, LD_PRELOAD: preload, ...accessibleProgramEnvironment(accessibilityBus) },
    });
  });
  after(async () => {
    await app?.stop();
    await bus?.stop();
    if (dirs) await fs.rm(dirs.home, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  });

  test('is given up after a few restarts, and comes back when the user asks', async () => {
    // A path that is no file: the program logs each request for it, which shows below that a
    // web process of its own asked for the page again.
    await app.driver.navigateTo(`${shellOrigin}/login`);
    await waitForAppReady(app.driver);
    const marker = path.join(faultFolder, 'web-process-fails');
    await fs.writeFile(marker, '');
    // The page's web process crashes; every one started after it ends at once.
    const running = await webProcesses(app);
    assert.ok(running.length > 0, 'the page has a web process');
    for (const { pid } of running) process.kill(pid, 'SIGKILL');

    // Every start on a busy machine can take seconds.
    const [, restarts] = await waitFor(() => app.driverOutput().match(giveUpLine), {
      timeoutMs: 120000,
      intervalMs: 250,
      what: 'the program to give up on the web process',
    });
    const givenUpAt = app.driverOutput().search(giveUpLine);
    const before = app.driverOutput().slice(0, givenUpAt);
    assert.equal(Number(restarts), restartLimit);
    assert.equal(before.match(restartLine)?.length, restartLimit, before);
    // The last one may still be on its way out when the program hears of its end.
    await waitFor(async () => (await webProcesses(app)).length === 0, {
      what: 'the last web process to end',
    });

    // The page takes the web view's place under the same title bar, with the window's controls.
    const page = await waitForTree(accessibilityBus, failurePageUnderTitleBar, {
      what: 'the failure page under the title bar',
    });
    assert.deepEqual(page.webView, [], 'the web view is still shown');
    const titleBarBottom = page.close.extents.y + page.close.extents.height;
    assert.ok(page.reason.extents.y >= titleBarBottom, `the page overlaps the title bar: ${JSON.stringify(page.reason)}`);

    // The failure page holds the keyboard focus on its button: Enter, as a user presses it.
    await fs.rm(marker);
    const window = await findProgramWindow(app);
    await focusWindow(window);
    await xdotool(['key', 'Return']);

    // WebKit's automation drops the session of a page whose web process ended, so the page's
    // return is read from the program's log: the retry, then the page requested again.
    const requestedAgain = new RegExp(`${retryLine.source}[^]*asset login not found`);
    await waitFor(() => requestedAgain.test(app.driverOutput()), {
      timeoutMs: 60000,
      intervalMs: 250,
      what: 'the page to be requested again after the retry',
    });
    assert.ok((await webProcesses(app)).length > 0, 'the page has a web process again');

    const waited = app.driverOutput().slice(givenUpAt);
    const untilRetry = waited.slice(0, waited.search(retryLine));
    assert.equal(untilRetry.match(restartLine), null, 'nothing restarted before the user asked:\n' + untilRetry);
  });
});
