import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
const start = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'scripts', 'start.mjs');

// The trust step of the tools needs the CA before any sandbox has run.
test('--prepare-state creates the CA once, names it and serves nothing', async () => {
  const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), 'sandbox-prepare-'));
  try {
    const prepare = () => run(process.execPath, [start, '--prepare-state', '--state-dir', stateDir]);
    const first = await prepare();
    const caFile = path.join(stateDir, 'ca.pem');
    assert.equal(first.stdout, `${caFile}\n`);
    assert.doesNotMatch(first.stdout, /sandbox ready/);
    const ca = fs.readFileSync(caFile, 'utf8');
    assert.match(ca, /^-----BEGIN CERTIFICATE-----/);
    assert.equal(fs.statSync(path.join(stateDir, 'ca-key.pem')).mode & 0o777, 0o600);

    const second = await prepare();
    assert.equal(second.stdout, `${caFile}\n`);
    assert.equal(fs.readFileSync(caFile, 'utf8'), ca, 'the CA is kept, not made again');
  } finally {
    fs.rmSync(stateDir, { recursive: true, force: true });
  }
});
