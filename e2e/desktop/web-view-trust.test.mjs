import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startSandbox } from '../../sandbox/harness.mjs';
import { launchDesktop, sandboxTrust } from '../lib/desktop.mjs';

// The page's own fetch, through the web view's network stack (as the map fetches its tiles),
// not through the shell's HTTP client.
const pageFetch = (driver, url) =>
  driver.executeAsyncScript(
    `const [url, done] = arguments;
     fetch(url, { cache: 'no-store' })
       .then(async (answer) => done({ status: answer.status, version: (await answer.json()).version }))
       .catch((failure) => done({ failure: String(failure) }));`,
    [url],
  );

describe("the web view's trust in the sandbox's certificate", () => {
  const stateDirs = [];
  let sandbox;
  let stranger;
  let app;
  before(async () => {
    // Authorities of their own, which no system store can trust already.
    const fresh = async () => {
      stateDirs.push(await fs.mkdtemp(path.join(os.tmpdir(), 'orvane-e2e-state-')));
      return stateDirs.at(-1);
    };
    // The build's tile service: the documents' policy lets the page fetch from no other.
    sandbox = await startSandbox({ port: 8443, stateDir: await fresh() });
    stranger = await startSandbox({ port: 0, stateDir: await fresh() });
    app = await launchDesktop({ env: sandboxTrust(sandbox) });
  });
  after(async () => {
    await app?.stop();
    await sandbox?.stop();
    await stranger?.stop();
    await Promise.all(stateDirs.map((dir) => fs.rm(dir, { recursive: true, force: true })));
  });

  test("reaches the sandbox's tile service, and nothing else without a valid certificate", async () => {
    const style = '/assets/styles/colorful/style.json';
    const cases = [
      { what: 'the sandbox on localhost', url: `${sandbox.serviceUrl}${style}`, reaches: true },
      { what: 'the same certificate on a host it is not trusted for', url: `${sandbox.serviceUrl.replace('localhost', '127.0.0.1')}${style}`, reaches: false },
      { what: 'another certificate on localhost', url: `${stranger.serviceUrl}${style}`, reaches: false },
    ];
    for (const { what, url, reaches } of cases) {
      const answer = await pageFetch(app.driver, url);
      if (reaches) assert.deepEqual(answer, { status: 200, version: 8 }, what);
      else assert.ok(answer.failure, `${what}: ${JSON.stringify(answer)}`);
    }
    assert.match(app.driverOutput(), /the web view trusts the certificate "[^"]*CN=localhost[^"]*" from \S+server\.pem for localhost/);
  });
});
