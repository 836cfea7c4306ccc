import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { launchDesktop, makeUserHome, programEnvironment, repositoryRoot, startSessionBus } from '../lib/desktop.mjs';
import { startProcess, waitFor, waitForLine } from '../lib/processes.mjs';
import { bridgeCall } from '../lib/bridge.mjs';
import { installStandInHandler } from '../lib/stand-in-handler.mjs';

const standInFileManager = path.join(repositoryRoot, 'e2e/lib/stand-in-file-manager.py');

/** A file the page may want to show, with a name that needs escaping in a URI. */
async function reportFile(dirs) {
  const folder = path.join(dirs.home, 'Einsätze 2027');
  await fs.mkdir(folder, { recursive: true });
  const file = path.join(folder, 'Bericht #3 über den Einsatz.txt');
  await fs.writeFile(file, 'Einsatzbericht');
  return { folder, file };
}

/** What a program was handed: a file: URI or a path, as a path. */
const asPath = (given) => (given.startsWith('file:') ? fileURLToPath(given) : given);

describe("opener:reveal_item_in_dir with the desktop's file manager", () => {
  let bus;
  let dirs;
  let fileManager;
  let app;
  let record;
  const calls = async () =>
    (await fs.readFile(record, 'utf8').catch(() => ''))
      .split('\n')
      .filter(Boolean)
      .map((line) => JSON.parse(line));

  before(async () => {
    bus = await startSessionBus();
    dirs = await makeUserHome();
    record = path.join(dirs.home, 'file-manager-calls.jsonl');
    fileManager = startProcess('/usr/bin/python3', [standInFileManager, record], {
      env: programEnvironment({ bus, dirs }),
    });
    await waitForLine(fileManager, /^ready$/m).catch((error) => {
      error.message += `\n${fileManager.output()}`;
      throw error;
    });
    app = await launchDesktop({ bus, dirs });
  });
  after(async () => {
    await app?.stop();
    await fileManager?.stop();
    await bus?.stop();
    if (dirs) await fs.rm(dirs.home, { recursive: true, force: true });
  });

  test('the file manager is asked to show the file selected in its folder, by its file: address', async () => {
    const { file } = await reportFile(app.dirs);
    assert.deepEqual(await bridgeCall(app.driver, 'opener:reveal_item_in_dir', { path: file }), { value: null });
    const [call] = await waitFor(async () => {
      const made = await calls();
      return made.length > 0 && made;
    }, { what: 'the call of the file manager' });
    assert.equal(call.method, 'ShowItems');
    assert.equal(call.uris.length, 1);
    assert.match(call.uris[0], /^file:\/\/\//);
    assert.equal(fileURLToPath(call.uris[0]), file);
  });

  const refusals = [
    { what: 'a relative path', path: 'Downloads/bericht.txt', refusal: /needs an absolute path, not "Downloads\/bericht.txt"/ },
    { what: 'no path at all', path: '', refusal: /needs an absolute path, not ""/ },
    { what: 'a file that does not exist', path: '/nicht/vorhanden.txt', refusal: /"\/nicht\/vorhanden.txt" does not exist/ },
  ];
  for (const { what, path: given, refusal } of refusals) {
    test(`${what} is refused and never reaches the file manager`, async () => {
      const before = (await calls()).length;
      const answer = await bridgeCall(app.driver, 'opener:reveal_item_in_dir', { path: given });
      assert.match(answer.failure ?? '', refusal, JSON.stringify(answer));
      // A call that did reach it would have been recorded before the refusal came back.
      assert.equal((await calls()).length, before);
    });
  }
});

describe('opener:reveal_item_in_dir without a file manager on the bus', () => {
  let app;
  let dirs;
  let handler;
  before(async () => {
    dirs = await makeUserHome();
    handler = await installStandInHandler(dirs, { types: ['inode/directory'] });
    app = await launchDesktop({ dirs });
  });
  after(async () => {
    await app?.stop();
    if (dirs) await fs.rm(dirs.home, { recursive: true, force: true });
  });

  test("the containing folder opens with the desktop's default program for folders", async () => {
    const { folder, file } = await reportFile(app.dirs);
    assert.deepEqual(await bridgeCall(app.driver, 'opener:reveal_item_in_dir', { path: file }), { value: null });
    const opened = await waitFor(async () => {
      const handed = await handler.opened();
      return handed.length > 0 && handed;
    }, { what: 'the folder to be opened' });
    assert.deepEqual(opened.map(asPath), [folder]);
  });
});
