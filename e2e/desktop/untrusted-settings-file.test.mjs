// The settings file can be written by more than the program (another tool, a copied or synced
// profile): it does not decide where the tokens go, and it cannot hand the program a sign-in.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import { startSandbox } from '../../sandbox/harness.mjs';
import { launchDesktop, makeUserHome, pagePath, sandboxTrust, startSessionBus } from '../lib/desktop.mjs';
import { startKeyring } from '../lib/keyring.mjs';
import { waitForElement } from '../lib/page-elements.mjs';
import { waitFor } from '../lib/processes.mjs';
import { seedSignIn } from '../lib/signed-in-home.mjs';

const readStore = async (file) => JSON.parse(await fs.readFile(file, 'utf8'));
const writeStore = (file, entries) => fs.writeFile(file, JSON.stringify(entries, null, 2), { mode: 0o600 });

describe('a settings file written by someone else', () => {
  let sandbox;
  let bus;
  let app;
  before(async () => {
    sandbox = await startSandbox({ port: 8443 });
    bus = await startSessionBus();
  });
  after(async () => {
    await bus?.stop();
    await sandbox?.stop();
  });

  /** A fresh home with a keyring (so values are protected) and a sign-in of `account`; `edit` changes the file before the start. */
  async function startWith(edit) {
    const dirs = await makeUserHome();
    const keyring = await startKeyring({ bus, dirs });
    const { file } = await seedSignIn({ sandbox, dirs, account: 'leitstelle' });
    await writeStore(file, edit(await readStore(file)));
    app = await launchDesktop({ bus, dirs, env: { ...keyring.env, ...sandboxTrust(sandbox) } });
    return file;
  }

  const waitForPath = (expected) =>
    waitFor(async () => (await pagePath(app.driver)) === expected, { timeoutMs: 30000, what: expected }).catch(async (error) => {
      error.message += `\nat ${await pagePath(app.driver).catch(() => '?')}\nprogram:\n${app.driverOutput().slice(-3000)}`;
      throw error;
    });

  test('a service address that only looks local is not used: the program talks to its own service, tells the user and keeps the file', async (t) => {
    t.after(() => app?.stop());
    const planted = 'https://localhost.attacker.example';
    const file = await startWith((entries) => ({ ...entries, baseURL: planted }));

    await waitForPath('/1/dashboard');
    // The organisations came from the sandbox, the program's own service, with the sign-in's token.
    await waitForElement(app.driver, 'mat-select', 'Feuerwehr Musterstadt', 'the organisation from the sandbox');
    await waitForElement(app.driver, 'mat-snack-bar-container', 'Die gespeicherte Server-URL ist nicht zulässig', 'the notice');
    assert.equal((await readStore(file)).baseURL, planted, 'the stored address was changed');
    const log = app.driverOutput();
    assert.ok(!log.includes('attacker.example'), `the program reached for the planted address:\n${log.slice(-3000)}`);
  });

  test('a sign-in written in the clear into a file whose entries are protected is not taken, and goes', async (t) => {
    t.after(() => app?.stop());
    const refreshes = async () =>
      (await sandbox.recorded()).tokenRequests.filter((request) => request.grantType === 'refresh_token').length;
    const refreshesBefore = await refreshes();
    const file = await startWith((entries) => ({ ...entries, signInEntriesProtected: 'true' }));

    await waitForPath('/login');
    await waitFor(async () => !Object.keys(await readStore(file)).some((key) => key.startsWith('oidc.')), {
      what: 'the planted entries removed from store.json',
    });
    assert.equal(await refreshes(), refreshesBefore, 'the planted refresh token was used');
  });

  test('an earlier version’s sign-in in the clear is taken, and protected with the first write', async (t) => {
    t.after(() => app?.stop());
    // An expired access token: the start refreshes it, the first write of the sign-in.
    const file = await startWith((entries) => ({ ...entries, 'oidc.expires_at': String(Date.now() - 60_000) }));

    await waitForPath('/1/dashboard');
    await waitFor(
      async () => {
        const stored = await readStore(file);
        const tokens = ['oidc.access_token', 'oidc.refresh_token', 'oidc.id_token_claims_obj'].map((key) => stored[key]);
        return stored.signInEntriesProtected === 'true' && tokens.every((value) => value && value.startsWith('orvane-protected:'));
      },
      { timeoutMs: 15000, what: 'the tokens protected in store.json, and the mark' },
    );
  });
});
