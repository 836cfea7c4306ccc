import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import { afterEach, describe, test } from 'node:test';
import { startSandbox } from '../../sandbox/harness.mjs';
import { launchDesktop, makeUserHome, pagePath, sandboxTrust, startSessionBus } from '../lib/desktop.mjs';
import { startKeyring } from '../lib/keyring.mjs';
import { waitFor } from '../lib/processes.mjs';
import { seedSignIn, storeFilePath } from '../lib/signed-in-home.mjs';

const signedInScreen = /^\/\d+(\/|$)/;

/**
 * Each case starts the program with a stored sign-in whose access token has expired, so that
 * the first screen needs a refresh, and lets the identity provider's token endpoint answer
 * that refresh its way.
 */
const cases = [
  {
    name: 'a refresh that meets a 503 keeps the sign-in and is tried again',
    breakRefresh: (sandbox, tokenPath) => sandbox.failNext({ path: tokenPath, method: 'POST', status: 503, times: 1 }),
    endsAt: (path) => signedInScreen.test(path),
    end: 'a signed-in screen',
    keepsRefreshToken: true,
  },
  {
    name: 'a refresh whose connection drops keeps the sign-in and is tried again',
    breakRefresh: (sandbox, tokenPath) => sandbox.failNext({ path: tokenPath, method: 'POST', drop: true, times: 1 }),
    endsAt: (path) => signedInScreen.test(path),
    end: 'a signed-in screen',
    keepsRefreshToken: true,
  },
  {
    name: 'a revoked grant signs the user out',
    breakRefresh: (sandbox) => sandbox.revokeTokens(),
    endsAt: (path) => path === '/login',
    end: 'the sign-in page',
    keepsRefreshToken: false,
  },
];

describe('a stored sign-in whose refresh fails', () => {
  let run;
  // Each case has the sandbox's fixed port to itself: the next one starts only after this one's end.
  afterEach(async () => {
    await run?.app?.stop();
    await run?.bus?.stop();
    await run?.sandbox?.stop();
    run = undefined;
  });

  for (const { name, breakRefresh, endsAt, end, keepsRefreshToken } of cases) {
    test(name, async () => {
      // The program's sandbox build signs in at https://localhost:8443.
      const sandbox = await startSandbox({ port: 8443, testControls: true });
      run = { sandbox };
      run.bus = await startSessionBus();
      const dirs = await makeUserHome();
      const keyring = await startKeyring({ bus: run.bus, dirs });
      const { file } = await seedSignIn({ sandbox, dirs, account: 'einsatzleiter' });
      await expireAccessToken(file);
      await breakRefresh(sandbox, `${new URL(sandbox.issuer).pathname.replace(/\/$/, '')}/connect/token`);

      run.app = await launchDesktop({ bus: run.bus, dirs, env: { ...keyring.env, ...sandboxTrust(sandbox) } });
      const visited = new Set();
      await waitFor(
        async () => {
          const current = await pagePath(run.app.driver);
          visited.add(current);
          return endsAt(current);
        },
        { timeoutMs: 30000, what: end },
      ).catch((error) => {
        error.message += `\npaths seen: ${[...visited].join(', ')}\nprogram:\n${run.app.driverOutput().slice(-4000)}`;
        throw error;
      });

      const hasRefreshToken = async () => 'oidc.refresh_token' in JSON.parse(await fs.readFile(storeFilePath(dirs), 'utf8'));
      if (keepsRefreshToken) {
        assert.equal(await hasRefreshToken(), true, 'store.json lost the refresh token');
      } else {
        await waitFor(async () => !(await hasRefreshToken()), { what: 'the refresh token removed from store.json' });
      }
    });
  }
});

/** The stored access token expired a minute ago: the first screen must refresh it. */
async function expireAccessToken(file) {
  const entries = JSON.parse(await fs.readFile(file, 'utf8'));
  entries['oidc.expires_at'] = String(Date.now() - 60_000);
  await fs.writeFile(file, JSON.stringify(entries, null, 2), { mode: 0o600 });
}
