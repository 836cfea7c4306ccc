import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';
import {
  accessibilityBusAddress,
  accessibleProgramEnvironment,
  findNodes,
  pressAccessible,
  waitForTree,
} from '../lib/accessibility.mjs';
import { bridgeCall } from '../lib/bridge.mjs';
import {
  childProcesses,
  launchDesktop,
  makeUserHome,
  processHasEnded,
  repositoryRoot,
  startSessionBus,
} from '../lib/desktop.mjs';
import { waitFor } from '../lib/processes.mjs';
import { findProgramWindow } from '../lib/window-focus.mjs';

const run = promisify(execFile);

const title = 'Tarnwell Orvane';
// libadwaita's ordinary header bar is 47 px high; the program's is the compact one.
const slimTitleBar = 40;

const shown = (role, name) => (node) => node.shown && node.role === role && node.name === name;
const windowOf = (tree) => findNodes(tree, shown('frame', title))[0];

// The program's window once its title bar and its web view are on the accessibility bus.
function windowParts(tree) {
  const frame = windowOf(tree);
  if (!frame) return false;
  const [titleLabel] = findNodes(frame, shown('label', title));
  const [close] = findNodes(frame, shown('push button', 'Close'));
  const [webView] = findNodes(frame, (node) => node.shown && node.name === 'WebKitWebView');
  return titleLabel && close && webView ? { frame, titleLabel, close, webView } : false;
}

describe('the title bar of the window, as a screen reader sees it', () => {
  let bus;
  let app;
  let address;
  before(async () => {
    bus = await startSessionBus();
    address = await accessibilityBusAddress(bus);
    app = await launchDesktop({ bus, env: accessibleProgramEnvironment(address) });
  });
  after(async () => {
    await app?.stop();
    await bus?.stop();
  });

  test('the window is titled "Tarnwell Orvane" and its title bar shows the title and a close button', async () => {
    const { frame, titleLabel, close } = await waitForTree(address, windowParts, {
      what: 'the window with its title bar',
    });
    assert.equal(frame.name, title);
    assert.ok(titleLabel.extents.y < slimTitleBar, JSON.stringify(titleLabel.extents));
    assert.ok(close.extents.y < slimTitleBar, JSON.stringify(close.extents));
  });

  test('the title bar is slim and the page fills the window below it', async () => {
    const { frame, close, webView } = await waitForTree(address, windowParts, { what: 'the window' });
    const page = webView.extents;
    assert.ok(page.y >= close.extents.y + close.extents.height, `the page overlaps the title bar: ${JSON.stringify(page)}`);
    assert.ok(page.y <= slimTitleBar, `the title bar takes ${page.y} px`);
    assert.equal(page.x, 0);
    assert.equal(page.width, frame.extents.width);
    assert.equal(page.y + page.height, frame.extents.height);
  });

  test('pressing Close ends the program, which saves what the page has just set', async () => {
    const { driver } = app;
    const file = path.join(app.dirs.config, 'com.tarnwell.quickactions', 'store.json');
    // A store that saves only when told or when the program ends: only the exit save writes it.
    const unsaved = path.join(app.dirs.config, 'com.tarnwell.quickactions', 'until-exit.json');
    const settings = await bridgeCall(driver, 'store:open', { path: 'store.json' });
    const untilExit = await bridgeCall(driver, 'store:open', { path: 'until-exit.json', options: { autoSave: false } });
    assert.equal(typeof untilExit.value, 'number', JSON.stringify(untilExit));
    for (const rid of [settings.value, untilExit.value])
      assert.deepEqual(await bridgeCall(driver, 'store:set', { rid, key: 'probe', value: 'vor dem Schließen' }), {
        value: null,
      });
    await assert.rejects(fs.access(unsaved), 'the store without automatic saves wrote before the program ended');

    const programs = await childProcesses(app.driverPid());
    assert.ok(programs.length > 0, 'WebKitWebDriver has no program running');
    await pressAccessible(address, 'push button', 'Close');
    await waitFor(async () => (await Promise.all(programs.map(processHasEnded))).every(Boolean), {
      timeoutMs: 15000,
      what: 'the program to end after Close',
    });
    for (const written of [file, unsaved]) {
      const entries = JSON.parse(await fs.readFile(written, 'utf8'));
      assert.equal(entries.probe, 'vor dem Schließen', `${path.basename(written)}: ${JSON.stringify(entries)}`);
    }
  });
});

describe("the window's icon", () => {
  let app;
  let dirs;
  before(async () => {
    // What `make install` puts in place, under a prefix of the test's own; the icon theme finds
    // it through XDG_DATA_DIRS as it finds the system's.
    dirs = await makeUserHome();
    const prefix = path.join(dirs.home, 'prefix');
    await run('cmake', ['--install', path.join(repositoryRoot, 'build/shell'), '--prefix', prefix], { timeout: 60000 });
    const systemData = process.env.XDG_DATA_DIRS || '/usr/local/share:/usr/share';
    app = await launchDesktop({ dirs, env: { XDG_DATA_DIRS: `${path.join(prefix, 'share')}:${systemData}` } });
  });
  after(async () => {
    await app?.stop();
    if (dirs) await fs.rm(dirs.home, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  });

  test('is the program\'s installed icon, named by the application id', async () => {
    const window = await findProgramWindow(app);
    const { stdout: icon } = await run('xprop', ['-id', window, '_NET_WM_ICON'], { timeout: 10000 });
    assert.match(icon, /^_NET_WM_ICON\(CARDINAL\) = \s*Icon \(\d+ x \d+\)/, icon.slice(0, 200));
    // The desktop finds the window's desktop entry, and the icon it names, by the same id.
    const { stdout: id } = await run('xprop', ['-id', window, '_GTK_APPLICATION_ID'], { timeout: 10000 });
    assert.match(id, /= "com\.tarnwell\.quickactions"$/m);
  });
});
