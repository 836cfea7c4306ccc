import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, it } from 'node:test';
import { promisify } from 'node:util';
import type { PublishedRelease } from '../harness.mjs';
import { sandboxForThisFile } from './support.ts';

const run = promisify(execFile);
const MANIFEST = '/tarnwell-orvane-desktop/update.json';

/** Checks downloaded bytes against the manifest's signature with the real minisign, as a release check would. */
async function minisignVerifies(bytes: Buffer, signature: string, publicKeyFile: string): Promise<boolean> {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'sandbox-verify-'));
  try {
    const file = path.join(folder, 'release');
    fs.writeFileSync(file, bytes);
    fs.writeFileSync(`${file}.minisig`, Buffer.from(signature, 'base64'));
    return await run('minisign', ['-V', '-p', publicKeyFile, '-m', file]).then(
      () => true,
      () => false,
    );
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

/** The release file entry the program would pick for "linux-x86_64". */
function ownEntry(manifest: any): { url: string; signature: string } | undefined {
  return manifest.platforms ? manifest.platforms['linux-x86_64'] : manifest;
}

describe('update endpoint', async () => {
  // A signing folder of this run: the sandbox makes the key pair there on first use.
  const signingDir = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'sandbox-signing-')), 'update-signing');
  const sandbox = await sandboxForThisFile({ env: { ORVANE_UPDATE_SIGNING_DIR: signingDir } });
  const programFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'sandbox-release-')), 'tarnwell-orvane');
  fs.writeFileSync(programFile, Buffer.from('\x7fELF not really a program, but bytes to sign'));

  const download = async (published: PublishedRelease) => {
    const manifest = (await sandbox.request('GET', MANIFEST)).json();
    const entry = ownEntry(manifest)!;
    const file = await sandbox.request('GET', entry.url, { headers: { accept: 'application/octet-stream' } });
    assert.equal(file.status, 200);
    assert.equal(Number(file.headers['content-length']), published.size);
    return { manifest, entry, bytes: file.body };
  };

  it('answers 204 while nothing is published, and records the check', async () => {
    const answer = await sandbox.request('GET', MANIFEST, { headers: { accept: 'application/json' } });
    assert.equal(answer.status, 204);
    assert.equal(answer.body.length, 0);
    const { requests } = await sandbox.recorded();
    assert.deepEqual(requests.filter((r) => r.path === MANIFEST).map((r) => r.status), [204]);
  });

  for (const { form, source } of [
    { form: 'static', source: { file: programFile } },
    { form: 'dynamic', source: { content: 'inline release' } },
  ] as const) {
    it(`publishes a ${form} manifest whose file verifies with minisign`, async () => {
      const published = await sandbox.publishRelease({ version: 'v2.5.3', form, notes: 'Neu', pubDate: '2025-05-01T12:00:00Z', ...source });
      const { manifest, entry, bytes } = await download(published);
      assert.equal(manifest.version, 'v2.5.3');
      assert.equal(manifest.notes, 'Neu');
      assert.equal(manifest.pub_date, '2025-05-01T12:00:00Z');
      assert.equal(form === 'static', 'platforms' in manifest && !('url' in manifest));
      assert.equal(entry.url, published.url);
      assert.equal(published.publicKeyFile, path.join(signingDir, 'minisign.pub'));
      assert.equal(await minisignVerifies(bytes, entry.signature, published.publicKeyFile), true);
    });
  }

  it('serves a tampered file that fails minisign, and a truncated one that ends early', async () => {
    const tampered = await sandbox.publishRelease({ version: '2.5.3', file: programFile, tamper: true });
    const { entry, bytes } = await download(tampered);
    assert.equal(await minisignVerifies(bytes, entry.signature, tampered.publicKeyFile), false);

    const truncated = await sandbox.publishRelease({ version: '2.5.3', file: programFile, truncate: true });
    await assert.rejects(sandbox.request('GET', truncated.url), /aborted|ECONNRESET|socket hang up/);
  });

  it('signs the trusted comment "tarnwell-orvane <version> <name>", with the signed version a test chooses', async () => {
    const trustedComment = (published: PublishedRelease) =>
      Buffer.from(published.signature, 'base64').toString('utf8').split('\n')[2];
    const same = await sandbox.publishRelease({ version: 'v2.5.3', content: 'x', name: 'tarnwell-orvane_2.5.3_amd64.deb' });
    assert.equal(trustedComment(same), 'trusted comment: tarnwell-orvane v2.5.3 tarnwell-orvane_2.5.3_amd64.deb');
    const other = await sandbox.publishRelease({ version: '9.9.9', signedVersion: '2.0.0', file: programFile });
    assert.equal(other.manifest.version, '9.9.9');
    assert.equal(trustedComment(other), 'trusted comment: tarnwell-orvane 2.0.0 tarnwell-orvane');
    const { entry, bytes } = await download(other);
    assert.equal(await minisignVerifies(bytes, entry.signature, other.publicKeyFile), true);
  });

  it('publishes for another platform only, or with another status', async () => {
    const other = await sandbox.publishRelease({ version: '2.5.3', content: 'x', otherPlatformOnly: true });
    assert.deepEqual(Object.keys((other.manifest as { platforms: object }).platforms), ['windows-x86_64']);
    for (const status of [204, 500]) {
      await sandbox.publishRelease({ version: '2.5.3', content: 'x', status });
      assert.equal((await sandbox.request('GET', MANIFEST)).status, status);
    }
  });

  it('answers 204 again once unpublished, and serves the file no longer', async () => {
    const published = await sandbox.publishRelease({ version: '2.5.3', content: 'x' });
    await sandbox.unpublishRelease();
    assert.equal((await sandbox.request('GET', MANIFEST)).status, 204);
    assert.equal((await sandbox.request('GET', published.url)).status, 404);
  });
});
