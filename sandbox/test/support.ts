import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after } from 'node:test';
import { startSandbox, type Sandbox, type SandboxOptions } from '../harness.mjs';
import { smallFixture } from './small-fixture.ts';

/** One state folder for the whole test run, so that the CA and keys are made once. */
const stateDir = path.join(os.tmpdir(), `tarnwell-sandbox-test-state-${process.getuid?.() ?? 'user'}`);

/** Starts a sandbox with the small fixture (unless told otherwise) and stops it after the file's tests. */
export async function sandboxForThisFile(options: SandboxOptions = {}): Promise<Sandbox> {
  fs.mkdirSync(stateDir, { recursive: true, mode: 0o700 });
  const sandbox = await startSandbox({ fixture: smallFixture, stateDir, ...options });
  after(() => sandbox.stop());
  return sandbox;
}

/** Access tokens per demo account of the small fixture, signed in once per sandbox. */
export async function tokensFor(sandbox: Sandbox, ...usernames: string[]): Promise<Record<string, string>> {
  const entries = await Promise.all(usernames.map(async (u) => [u, (await sandbox.signIn(u)).access_token] as const));
  return Object.fromEntries(entries);
}
