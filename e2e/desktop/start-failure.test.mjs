import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import { startBareSessionBus } from '../lib/bare-session-bus.mjs';
import { makeUserHome, programEnvironment, programPath } from '../lib/desktop.mjs';
import { startProcess } from '../lib/processes.mjs';

const applicationId = 'com.tarnwell.quickactions';

describe('a start that fails inside the application run', () => {
  let bus;
  let dirs;
  before(async () => {
    bus = await startBareSessionBus({ refusedNames: [applicationId] });
    dirs = await makeUserHome();
  });
  after(async () => {
    await bus?.stop();
    if (dirs) await fs.rm(dirs.home, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  });

  test('a session bus that refuses the program its name ends the start with the fatal message', async () => {
    const start = startProcess(programPath, [], { env: programEnvironment({ bus, dirs }) });
    // A program that got past its registration opens its window and keeps running.
    const timer = setTimeout(() => start.stop('SIGKILL'), 30000);
    const exit = await start.exited;
    clearTimeout(timer);
    const output = start.output();
    assert.equal(exit.code, 101, output);
    assert.match(
      output,
      /^tarnwell-orvane: error while running tarnwell orvane application: .*not allowed to own the service "com\.tarnwell\.quickactions"/m,
    );
    assert.doesNotMatch(output, /Failed to register/, 'GLib reported the failure itself');
  });
});
