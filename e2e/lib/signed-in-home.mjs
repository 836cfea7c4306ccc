// Prepares a test's per-user folders so that the program starts signed in: the tokens of a
// demo account, fetched from the sandbox, are put into the settings store in the form the
// page's sign-in client keeps them. The program then opens on a signed-in screen without
// showing the sign-in page.
import fs from 'node:fs/promises';
import path from 'node:path';
import { repositoryRoot } from './desktop.mjs';

export const settingsFolderName = 'com.tarnwell.quickactions';
const oidcPrefix = 'oidc.';

// The sandbox build of the program signs in at this address and keeps it as "baseURL".
const buildSettingsFile = path.join(repositoryRoot, 'ui/build-settings/sandbox.json');

export const storeFilePath = (dirs) => path.join(dirs.config, settingsFolderName, 'store.json');

/**
 * Signs `account` in at the sandbox and writes the tokens into
 * $XDG_CONFIG_HOME/com.tarnwell.quickactions/store.json (dirs.config), next to the entries
 * already there. Resolves with { tokens, file, entries }: the sandbox's token answer, the
 * store's path and the entries written.
 */
export async function seedSignIn({ sandbox, dirs, account }) {
  const { serviceUrl } = JSON.parse(await fs.readFile(buildSettingsFile, 'utf8'));
  if (sandbox.serviceUrl !== serviceUrl) {
    throw new Error(`the program signs in at ${serviceUrl}, but the sandbox runs at ${sandbox.serviceUrl}`);
  }
  const tokens = await sandbox.signIn(account, { redirectUri: 'tarnwell-orvane://callback', audience: serviceUrl });
  const file = storeFilePath(dirs);
  const entries = {
    baseURL: serviceUrl,
    ...(await readEntries(file)),
    ...prefixed(clientEntries(tokens, Date.now())),
  };
  await writeEntries(file, entries);
  return { tokens, file, entries };
}

/** The entries the sign-in client stores after a code exchange, as plain strings. */
export function clientEntries(tokens, now) {
  const claims = tokens.idTokenClaims;
  return {
    access_token: tokens.access_token,
    refresh_token: tokens.refresh_token,
    expires_at: String(now + tokens.expires_in * 1000),
    access_token_stored_at: String(now),
    granted_scopes: JSON.stringify(tokens.scope.split(' ')),
    id_token: tokens.id_token,
    id_token_claims_obj: JSON.stringify(claims),
    id_token_expires_at: String(claims.exp * 1000),
    id_token_stored_at: String(now),
  };
}

const prefixed = (entries) =>
  Object.fromEntries(Object.entries(entries).map(([key, value]) => [oidcPrefix + key, value]));

async function readEntries(file) {
  try {
    return JSON.parse(await fs.readFile(file, 'utf8'));
  } catch (error) {
    if (error.code === 'ENOENT') return {};
    throw error;
  }
}

// Written like the program writes it: pretty-printed, replaced in one step, readable by the
// user alone (the tokens are in the clear until the program protects them on its next write).
async function writeEntries(file, entries) {
  await fs.mkdir(path.dirname(file), { recursive: true, mode: 0o700 });
  const partial = `${file}.seed-${process.pid}`;
  await fs.writeFile(partial, JSON.stringify(entries, null, 2), { mode: 0o600 });
  await fs.rename(partial, file);
}
