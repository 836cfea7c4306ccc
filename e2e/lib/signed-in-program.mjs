// Tests of the program signed in against the sandbox: one sandbox (on 8443, where the program's
// sandbox build signs in) and one session bus for the whole suite, a fresh home and a fresh
// program for every test. Call it inside `describe`; it registers the suite's hooks.
import fs from 'node:fs/promises';
import { after, afterEach, before } from 'node:test';
import { startSandbox } from '../../sandbox/harness.mjs';
import { launchDesktop, makeUserHome, sandboxTrust, startSessionBus } from './desktop.mjs';
import { seedSignIn } from './signed-in-home.mjs';

export function signedInProgramSuite() {
  const suite = {
    sandbox: undefined,
    bus: undefined,
    /** The program of the running test, and its per-user folders. */
    app: undefined,
    dirs: undefined,
    /** Starts the program signed in as `account`, at `/` (which the frame turns into an organisation). */
    async startAs(account, env = {}) {
      suite.dirs = await makeUserHome();
      await seedSignIn({ sandbox: suite.sandbox, dirs: suite.dirs, account });
      suite.app = await launchDesktop({ bus: suite.bus, dirs: suite.dirs, env: { ...sandboxTrust(suite.sandbox), ...env } });
      return suite.app;
    },
  };
  before(async () => {
    suite.sandbox = await startSandbox({ port: 8443 });
    suite.bus = await startSessionBus();
  });
  afterEach(async () => {
    await suite.app?.stop();
    suite.app = undefined;
    if (suite.dirs) await fs.rm(suite.dirs.home, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
    suite.dirs = undefined;
  });
  after(async () => {
    await suite.bus?.stop();
    await suite.sandbox?.stop();
  });
  return suite;
}
