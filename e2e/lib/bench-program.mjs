// What the benchmarks of the signed-in desktop program share: the sandbox on 8443 (where the
// program's sandbox build signs in) with a data set of the benchmark's own, a session bus, a
// fresh home, the program signed in and showing /1/dashboard; everything ends again afterwards.
import fs from 'node:fs/promises';
import { createRequire } from 'node:module';
import { startSandbox } from '../../sandbox/harness.mjs';
import { launchDesktop, makeUserHome, pagePath, sandboxTrust, startSessionBus } from './desktop.mjs';
import { waitFor } from './processes.mjs';
import { seedSignIn } from './signed-in-home.mjs';

const require = createRequire(import.meta.url);

/** A fresh copy of the sandbox's demo data, to grow for a benchmark. */
export async function demoFixture() {
  return JSON.parse(await fs.readFile(require.resolve('../../sandbox/fixtures/demo.json'), 'utf8'));
}

/** Runs `measure(app, sandbox)` against the program signed in as `account`, and returns its result. */
export async function withSignedInProgram({ fixture, account = 'leitstelle' }, measure) {
  const sandbox = await startSandbox({ port: 8443, fixture });
  const bus = await startSessionBus();
  const dirs = await makeUserHome();
  let app;
  try {
    await seedSignIn({ sandbox, dirs, account });
    app = await launchDesktop({ bus, dirs, env: sandboxTrust(sandbox) });
    await waitFor(async () => (await pagePath(app.driver)) === '/1/dashboard', { timeoutMs: 30000, what: '/1/dashboard' });
    return await measure(app, sandbox);
  } finally {
    await app?.stop();
    await bus.stop();
    await fs.rm(dirs.home, { recursive: true, force: true });
    await sandbox.stop();
  }
}

export const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor((values.length * p) / 100))];
export const round = (ms) => Math.round(ms * 10) / 10;
