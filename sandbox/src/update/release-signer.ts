import { execFile } from 'node:child_process';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { ApiError } from '../errors.ts';
import { sandboxRoot } from '../settings.ts';

/** Made once per machine by this script (it prints its folder); ORVANE_UPDATE_SIGNING_DIR moves it. */
const KEY_SCRIPT = path.join(sandboxRoot, '..', 'tools', 'update-signing-key.sh');
const COMMAND_TIMEOUT_MS = 60_000;

function run(command: string, args: string[]): Promise<string> {
  return new Promise((resolve, reject) => {
    const child = execFile(command, args, { timeout: COMMAND_TIMEOUT_MS }, (error, stdout, stderr) => {
      if (error) reject(new ApiError(500, 'signing_failed', `${path.basename(command)} failed: ${stderr.trim() || error.message}`));
      else resolve(stdout);
    });
    // Neither command asks anything: the key has no password.
    child.stdin?.end();
  });
}

/**
 * Signs release files with the release-signing key pair, by the real minisign command. The
 * key pair lies in a fixed folder beside the sandbox, not in its state folder, because the
 * program is built with its public half.
 */
export class ReleaseSigner {
  private keyFolder: Promise<string> | undefined;

  /** The folder of minisign.pub and minisign.key, made first when it is missing. */
  folder(): Promise<string> {
    if (!this.keyFolder) {
      const made = run(KEY_SCRIPT, []).then((printed) => printed.trim());
      // A failed attempt is tried again with the next release.
      made.catch(() => {
        if (this.keyFolder === made) this.keyFolder = undefined;
      });
      this.keyFolder = made;
    }
    return this.keyFolder;
  }

  async publicKeyFile(): Promise<string> {
    return path.join(await this.folder(), 'minisign.pub');
  }

  /** The text of the minisign signature file of `bytes`, whose trusted comment is `comment`. */
  async sign(bytes: Uint8Array, name: string, comment: string): Promise<string> {
    const secretKey = path.join(await this.folder(), 'minisign.key');
    const work = await fs.mkdtemp(path.join(os.tmpdir(), 'sandbox-release-'));
    try {
      const file = path.join(work, name);
      await fs.writeFile(file, bytes);
      await run('minisign', ['-S', '-s', secretKey, '-m', file, '-t', comment]);
      return await fs.readFile(`${file}.minisig`, 'utf8');
    } finally {
      await fs.rm(work, { recursive: true, force: true });
    }
  }
}
