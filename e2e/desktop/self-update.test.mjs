import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { startSandbox } from '../../sandbox/harness.mjs';
import { seriousViolations } from '../lib/axe.mjs';
import {
  childProcesses,
  launchDesktop,
  makeUserHome,
  processHasEnded,
  programIsRunning,
  programPath,
  repositoryRoot,
  sandboxTrust,
  startSessionBus,
} from '../lib/desktop.mjs';
import { Key, sendLastKey } from '../lib/input.mjs';
import { waitFor } from '../lib/processes.mjs';
import { installStandInHandler } from '../lib/stand-in-handler.mjs';

// The notifier's first check comes 5 s after the start, the download 2 s after an update is found.
const updateTimeoutMs = 45000;
const notice = 'Tarnwell Orvane hat ein Update erhalten.';
const deepLink = 'tarnwell-orvane://1/alarm';
const debianPackage = path.join(repositoryRoot, 'shell/tests/fixtures/update/package.deb');

const snackbarText = (driver) =>
  driver.executeScript('return document.querySelector("mat-snack-bar-container")?.textContent ?? ""', []);
const requestsTo = async (sandbox, urlPath) =>
  (await sandbox.recorded()).requests.filter((r) => r.method === 'GET' && r.path === urlPath);
const programExe = (pid) => fs.readlink(`/proc/${pid}/exe`);
const programArguments = async (pid) => (await fs.readFile(`/proc/${pid}/cmdline`, 'utf8')).split('\0').filter(Boolean);

describe('the self-update of a per-user install', () => {
  let sandbox;
  let bus;
  let dirs;
  let app;
  let program;

  before(async () => {
    sandbox = await startSandbox({ port: 8443 });
    bus = await startSessionBus();
  });
  afterEach(async () => {
    await sandbox.reset();
    // A program that restarted into its new file has left WebDriver's hands: end it here, or it
    // keeps the bus name and every later start would hand over to it.
    const programs = app ? await childProcesses(app.driverPid()).catch(() => []) : [];
    for (const pid of programs) process.kill(pid, 'SIGKILL');
    await Promise.all(programs.map((pid) => waitFor(() => processHasEnded(pid), { what: `process ${pid} to end` })));
    await app?.stop();
    if (program) await fs.rm(program.prefix, { recursive: true, force: true });
    if (dirs) await fs.rm(dirs.home, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
    app = dirs = program = undefined;
  });
  after(async () => {
    await bus?.stop();
    await sandbox?.stop();
  });

  /** Installs the build's program into a fresh prefix the user owns, as `make install` would. */
  async function installForTheUser() {
    dirs = await makeUserHome();
    const prefix = path.join(dirs.home, 'prefix');
    const file = path.join(prefix, 'bin/tarnwell-orvane');
    await fs.mkdir(path.dirname(file), { recursive: true });
    await fs.copyFile(programPath, file);
    await fs.chmod(file, 0o755);
    program = { prefix, file, bytes: await fs.readFile(file) };
    return program;
  }

  /** A release of the program: the same program with a few bytes after it, so that it differs. */
  async function releaseOfTheProgram() {
    const file = path.join(dirs.home, 'release/tarnwell-orvane');
    await fs.mkdir(path.dirname(file), { recursive: true });
    await fs.writeFile(file, Buffer.concat([program.bytes, Buffer.from('\n# release 2.5.3\n')]));
    return file;
  }

  const start = (args = []) =>
    launchDesktop({ bus, dirs, binary: program.file, args, env: sandboxTrust(sandbox) });

  test('replaces itself, says so, and "AKTUALISIEREN" starts the new file with the same arguments', async () => {
    await installForTheUser();
    const release = await sandbox.publishRelease({ version: 'v2.5.3', file: await releaseOfTheProgram() });
    app = await start([deepLink]);
    const [pid] = await childProcesses(app.driverPid());
    const startedWith = await programArguments(pid);
    assert.ok(startedWith.includes(deepLink));

    await waitFor(async () => (await snackbarText(app.driver)).includes(notice), {
      timeoutMs: updateTimeoutMs,
      what: 'the update notice',
    });
    assert.match(await snackbarText(app.driver), /AKTUALISIEREN/);
    assert.deepEqual(await seriousViolations(app.driver, 'mat-snack-bar-container'), [], 'accessibility of the notice');
    const installed = await fs.readFile(program.file);
    assert.equal(installed.length, release.size);
    assert.deepEqual(installed, await fs.readFile(path.join(dirs.home, 'release/tarnwell-orvane')));
    assert.equal((await fs.stat(program.file)).mode & 0o777, 0o755);
    assert.deepEqual(await fs.readdir(path.dirname(program.file)), ['tarnwell-orvane'], 'a temporary file is left');
    // The running program goes on from its old file until the user restarts it.
    assert.match(await programExe(pid), / \(deleted\)$/);

    const action = await waitFor(() => app.driver.findElement('css selector', 'mat-snack-bar-container button'), {
      what: 'the action of the notice',
    });
    await sendLastKey(app, action, Key.Enter);
    // The restart replaces the process image: same process, now the new file, same arguments.
    // The file is named while the new image is still being loaded, before its arguments are.
    await waitFor(
      async () =>
        (await programExe(pid).catch(() => '')) === program.file &&
        (await programArguments(pid).catch(() => [])).length > 0,
      { timeoutMs: 20000, what: 'the program to run the new file' },
    );
    assert.deepEqual(await programArguments(pid), startedWith);
    await waitFor(() => programIsRunning(bus), { timeoutMs: 20000, what: 'the new program to take the bus name' });
  });

  for (const { name, release, log } of [
    { name: 'a release changed after signing', release: { tamper: true }, log: /update download failed: .*signature/i },
    { name: 'a download that ends early', release: { truncate: true }, log: /update download failed: / },
  ]) {
    test(`${name} leaves the program byte for byte as it was, and no notice appears`, async () => {
      await installForTheUser();
      const published = await sandbox.publishRelease({ version: '2.5.3', file: await releaseOfTheProgram(), ...release });
      app = await start();
      const releasePath = new URL(published.url).pathname;
      await waitFor(async () => (await requestsTo(sandbox, releasePath)).length > 0, {
        timeoutMs: updateTimeoutMs,
        what: 'the download',
      });
      await waitFor(() => log.test(app.driverOutput()), { what: 'the updater to report the failed download' });
      assert.equal(await snackbarText(app.driver), '');
      assert.deepEqual(await fs.readFile(program.file), program.bytes);
      assert.deepEqual(await fs.readdir(path.dirname(program.file)), ['tarnwell-orvane']);
    });
  }

  test('a release signed as an older version but offered as 9.9.9 is refused before its download', async () => {
    await installForTheUser();
    const published = await sandbox.publishRelease({ version: '9.9.9', signedVersion: '2.0.0', file: await releaseOfTheProgram() });
    app = await start();
    await waitFor(() => /update download failed: the signature is for another release/.test(app.driverOutput()), {
      timeoutMs: updateTimeoutMs,
      what: 'the updater to refuse the release',
    });
    assert.match(app.driverOutput(), /its trusted comment is "tarnwell-orvane 2\.0\.0 tarnwell-orvane", the offered release needs "tarnwell-orvane 9\.9\.9 tarnwell-orvane"/);
    assert.deepEqual(await requestsTo(sandbox, new URL(published.url).pathname), [], 'the release was downloaded');
    assert.equal(await snackbarText(app.driver), '');
    assert.deepEqual(await fs.readFile(program.file), program.bytes);
    assert.deepEqual(await fs.readdir(path.dirname(program.file)), ['tarnwell-orvane']);
  });

  test('"no update" (204) downloads nothing and shows nothing', async () => {
    await installForTheUser();
    app = await start();
    await waitFor(async () => (await requestsTo(sandbox, '/tarnwell-orvane-desktop/update.json')).some((r) => r.status === 204), {
      timeoutMs: updateTimeoutMs,
      what: 'the check',
    });
    const requests = (await sandbox.recorded()).requests.filter((r) => r.path.startsWith('/tarnwell-orvane-desktop/'));
    assert.deepEqual(requests.map((r) => r.path), ['/tarnwell-orvane-desktop/update.json']);
    assert.equal(await snackbarText(app.driver), '');
    assert.deepEqual(await fs.readFile(program.file), program.bytes);
  });

  test('a Debian package is handed to the desktop\'s handler for packages, and the program ends', async () => {
    await installForTheUser();
    const handler = await installStandInHandler(dirs, { types: ['application/vnd.debian.binary-package'] });
    await sandbox.publishRelease({ version: '2.5.3', file: debianPackage, name: 'tarnwell-orvane_2.5.3_amd64.deb' });
    app = await start();
    const [pid] = await childProcesses(app.driverPid());

    const [opened] = await waitFor(async () => {
      const list = await handler.opened();
      return list.length > 0 && list;
    }, { timeoutMs: updateTimeoutMs, what: 'the package handler' });
    const handed = opened.startsWith('file://') ? decodeURIComponent(new URL(opened).pathname) : opened;
    assert.deepEqual(await fs.readFile(handed), await fs.readFile(debianPackage));
    await waitFor(() => processHasEnded(pid), { timeoutMs: 15000, what: 'the program to end' });
    assert.match(app.driverOutput(), /running on_before_exit hook/);
    assert.deepEqual(await fs.readFile(program.file), program.bytes, 'the package replaced the program file itself');
  });

  test('a package handed over but not installed is offered at the next start, not handed over again', async () => {
    await installForTheUser();
    const handler = await installStandInHandler(dirs, { types: ['application/vnd.debian.binary-package'] });
    await sandbox.publishRelease({ version: '2.5.3', file: debianPackage, name: 'tarnwell-orvane_2.5.3_amd64.deb' });
    const handedOver = (count) => waitFor(async () => (await handler.opened()).length === count, {
      timeoutMs: updateTimeoutMs,
      what: `hand-over number ${count}`,
    });
    app = await start();
    const [first] = await childProcesses(app.driverPid());
    await handedOver(1);
    await waitFor(() => processHasEnded(first), { timeoutMs: 15000, what: 'the program to end' });
    // The user closed the package installer: the old program starts again.
    await app.stop();
    app = await start();
    const [second] = await childProcesses(app.driverPid());

    const offer = 'Tarnwell Orvane 2.5.3 ist noch nicht installiert.';
    await waitFor(async () => (await snackbarText(app.driver)).includes(offer), {
      timeoutMs: updateTimeoutMs,
      what: 'the offer to install the release',
    });
    assert.match(await snackbarText(app.driver), /INSTALLIEREN/);
    assert.equal((await handler.opened()).length, 1, 'the package was handed over again by itself');
    assert.equal(await processHasEnded(second), false);
    assert.deepEqual(await seriousViolations(app.driver, 'mat-snack-bar-container'), [], 'accessibility of the offer');

    const action = await waitFor(() => app.driver.findElement('css selector', 'mat-snack-bar-container button'), {
      what: 'the action of the offer',
    });
    await sendLastKey(app, action, Key.Enter);
    await handedOver(2);
    await waitFor(() => processHasEnded(second), { timeoutMs: 15000, what: 'the program to end again' });
  });
});
