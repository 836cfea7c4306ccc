import { randomBytes, timingSafeEqual } from 'node:crypto';
import fs from 'node:fs/promises';
import path from 'node:path';
import type Koa from 'koa';
import { ApiError } from './errors.ts';
import { writeAtomically } from './state.ts';

/**
 * The secret that every test control request must carry as `Authorization: Bearer <token>`.
 * Made anew at each start and written for the harness into the state folder, readable by this
 * user alone: another local user, or a web page open in a browser on this machine, can reach
 * the loopback port but cannot drive the controls.
 */
export interface ControlToken {
  token: string;
  file: string;
  /** Removes the file again when the sandbox stops. */
  remove(): Promise<void>;
}

/** One file per port, so that sandboxes running side by side on one state folder keep their own. */
export function controlTokenFile(stateDir: string, port: number): string {
  return path.join(stateDir, `control-token-${port}`);
}

export async function createControlToken(stateDir: string, port: number): Promise<ControlToken> {
  const token = randomBytes(32).toString('base64url');
  const file = controlTokenFile(stateDir, port);
  await writeAtomically(file, `${token}\n`, 0o600);
  return {
    token,
    file,
    remove: async () => {
      // A sandbox started later on the same port has its own token there now.
      const current = await fs.readFile(file, 'utf8').catch(() => '');
      if (current.trim() === token) await fs.rm(file, { force: true });
    },
  };
}

function isLoopback(address: string | undefined): boolean {
  if (!address) return false;
  const v4 = address.startsWith('::ffff:') ? address.slice(7) : address;
  return address === '::1' || /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(v4);
}

function sameSecret(given: string, expected: string): boolean {
  const a = Buffer.from(given);
  const b = Buffer.from(expected);
  return a.length === b.length && timingSafeEqual(a, b);
}

/**
 * Lets through only what a test process sends: from a loopback address, not from a browser
 * (browsers add Origin to cross-origin and non-GET requests and Sec-Fetch-* to all of theirs;
 * no test client does), and with the token. Runs before any body is read; the answers carry no
 * CORS header, so a page never reads them.
 */
export function controlGate(token: string): Koa.Middleware {
  return async (ctx, next) => {
    if (!isLoopback(ctx.socket.remoteAddress)) throw new ApiError(403, 'forbidden', 'test controls answer loopback callers only');
    if (ctx.get('origin') !== '' || ctx.get('sec-fetch-site') !== '' || ctx.get('sec-fetch-mode') !== '') {
      throw new ApiError(403, 'forbidden', 'test controls do not answer web pages');
    }
    const [scheme, given = ''] = ctx.get('authorization').split(' ');
    if (scheme?.toLowerCase() !== 'bearer' || !sameSecret(given, token)) {
      ctx.set('WWW-Authenticate', 'Bearer realm="sandbox test controls"');
      throw new ApiError(401, 'unauthorized', 'test controls need the token of this sandbox (file control-token-<port> in its state folder)');
    }
    await next();
  };
}
