import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { webcrypto, X509Certificate } from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import tls from 'node:tls';
import { after, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import '@abraham/reflection';
import * as x509 from '@peculiar/x509';
import { chromium } from 'playwright-core';
import { NAME_CONSTRAINTS_OID, PERMITTED_NAMES_DER } from '../src/state.ts';
import { sandboxForThisFile } from './support.ts';

x509.cryptoProvider.set(webcrypto as never);

const run = promisify(execFile);
const start = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'scripts', 'start.mjs');
const EC = { name: 'ECDSA', namedCurve: 'P-256', hash: 'SHA-256' } as const;
const DAY_MS = 24 * 3600 * 1000;

const folders: string[] = [];
after(() => folders.forEach((f) => fs.rmSync(f, { recursive: true, force: true })));

/** A state folder made by the sandbox's own --prepare-state, after `before` put files there. */
async function preparedState(before?: (dir: string) => Promise<void>): Promise<string> {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sandbox-ca-'));
  folders.push(dir);
  await before?.(dir);
  await run(process.execPath, [start, '--prepare-state', '--state-dir', dir]);
  return dir;
}

const read = (dir: string, name: string) => fs.readFileSync(path.join(dir, name), 'utf8');

async function importKey(pem: string) {
  return webcrypto.subtle.importKey('pkcs8', x509.PemConverter.decodeFirst(pem), EC, true, ['sign']);
}

/** A server certificate for `names`, signed with the key of the CA in `dir`, as a thief of that key would make one. */
async function certificateFor(dir: string, names: x509.JsonGeneralName[]): Promise<{ cert: string; key: string }> {
  const authority = new x509.X509Certificate(read(dir, 'ca.pem'));
  const keys = (await webcrypto.subtle.generateKey(EC, true, ['sign', 'verify'])) as webcrypto.CryptoKeyPair;
  const cert = await x509.X509CertificateGenerator.create({
    serialNumber: '01',
    subject: `CN=${names[0]!.value}`,
    issuer: authority.subject,
    notBefore: new Date(Date.now() - DAY_MS),
    notAfter: new Date(Date.now() + 30 * DAY_MS),
    publicKey: keys.publicKey,
    signingKey: await importKey(read(dir, 'ca-key.pem')),
    signingAlgorithm: EC,
    extensions: [
      new x509.BasicConstraintsExtension(false, undefined, true),
      new x509.ExtendedKeyUsageExtension([x509.ExtendedKeyUsage.serverAuth]),
      new x509.SubjectAlternativeNameExtension(names),
    ],
  });
  const key = x509.PemConverter.encode(await webcrypto.subtle.exportKey('pkcs8', keys.privateKey), 'PRIVATE KEY');
  return { cert: cert.toString('pem'), key };
}

/** A CA as older sandboxes made them, or one with the constraints but not critical. */
async function writeOldAuthority(dir: string, { days, constraints }: { days: number; constraints?: 'critical' | 'not critical' }) {
  const keys = (await webcrypto.subtle.generateKey(EC, true, ['sign', 'verify'])) as webcrypto.CryptoKeyPair;
  const cert = await x509.X509CertificateGenerator.createSelfSigned({
    serialNumber: '01',
    name: 'CN=Tarnwell Sandbox Local CA, O=Tarnwell Sandbox',
    notBefore: new Date(Date.now() - DAY_MS),
    notAfter: new Date(Date.now() + days * DAY_MS),
    keys,
    signingAlgorithm: EC,
    extensions: [
      new x509.BasicConstraintsExtension(true, 0, true),
      new x509.KeyUsagesExtension(x509.KeyUsageFlags.keyCertSign, true),
      ...(constraints ? [new x509.Extension(NAME_CONSTRAINTS_OID, constraints === 'critical', PERMITTED_NAMES_DER)] : []),
    ],
  });
  fs.writeFileSync(path.join(dir, 'ca.pem'), cert.toString('pem'));
  fs.writeFileSync(path.join(dir, 'ca-key.pem'), x509.PemConverter.encode(await webcrypto.subtle.exportKey('pkcs8', keys.privateKey), 'PRIVATE KEY'), { mode: 0o600 });
}

async function opensslVerifies(dir: string, certPem: string): Promise<string> {
  const file = path.join(dir, `leaf-${Math.random().toString(36).slice(2)}.pem`);
  fs.writeFileSync(file, certPem);
  return run('openssl', ['verify', '-no-CApath', '-no-CAstore', '-CAfile', path.join(dir, 'ca.pem'), file]).then(
    ({ stdout }) => stdout.trim(),
    (error: { stdout: string; stderr: string }) => `${error.stdout}${error.stderr}`.trim(),
  );
}

/** What Node's TLS client (OpenSSL, as libcurl) says of a server with `cert` reached as `servername`. */
async function nodeTlsAnswer(ca: string, server: { cert: string; key: string }, servername: string): Promise<string> {
  const listener = tls.createServer(server, (socket) => socket.end());
  await new Promise<void>((resolve) => listener.listen(0, '127.0.0.1', resolve));
  const { port } = listener.address() as net.AddressInfo;
  try {
    return await new Promise((resolve) => {
      const socket = tls.connect({ host: '127.0.0.1', port, servername, ca }, () => {
        socket.end();
        resolve('trusted');
      });
      socket.on('error', (error: NodeJS.ErrnoException) => resolve(error.message));
    });
  } finally {
    listener.close();
  }
}

// GLib's TLS database (glib-networking over GnuTLS): what WebKitGTK checks certificates with.
const GNUTLS_CHECK = `
import sys, gi
gi.require_version('Gio', '2.0')
from gi.repository import Gio, GLib
ca, leaf, identity = sys.argv[1:4]
try:
    address = Gio.InetSocketAddress.new_from_string(identity, 443)
except Exception:
    address = None
address = address or Gio.NetworkAddress.new(identity, 443)
flags = Gio.TlsFileDatabase.new(ca).verify_chain(Gio.TlsCertificate.new_from_file(leaf),
    Gio.TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER, address, None, Gio.TlsDatabaseVerifyFlags.NONE, None)
print(int(flags))
`;
const SYSTEM_PYTHON = '/usr/bin/python3';
const gnutlsAvailable = await run(SYSTEM_PYTHON, ['-c', "import gi; gi.require_version('Gio', '2.0')"]).then(
  () => true,
  () => false,
);

/** The GTlsCertificateFlags of the chain for `identity`: 0 when trusted. */
async function gnutlsFlags(dir: string, certPem: string, identity: string): Promise<number> {
  const file = path.join(dir, `leaf-${Math.random().toString(36).slice(2)}.pem`);
  fs.writeFileSync(file, certPem);
  const { stdout } = await run(SYSTEM_PYTHON, ['-c', GNUTLS_CHECK, path.join(dir, 'ca.pem'), file, identity]);
  return Number(stdout.trim());
}

const BAD_IDENTITY = 1 << 1;

const chromiumPath = [process.env['CHROMIUM_PATH'], '/usr/bin/chromium'].find((p) => p && fs.existsSync(p));
const certutilAvailable = await run('certutil', ['-H']).then(
  () => true,
  (error: { code?: unknown }) => error.code !== 'ENOENT',
);

/** A home folder whose NSS database (where Chromium looks on Linux) trusts the CA of `dir`, as `make trust-sandbox` does. */
async function homeTrusting(dir: string): Promise<string> {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'sandbox-nss-home-'));
  folders.push(home);
  const db = path.join(home, '.pki', 'nssdb');
  fs.mkdirSync(db, { recursive: true, mode: 0o700 });
  await run('certutil', ['-d', `sql:${db}`, '-N', '--empty-password']);
  await run('certutil', ['-d', `sql:${db}`, '-A', '-t', 'C,,', '-n', 'Tarnwell Sandbox CA', '-i', path.join(dir, 'ca.pem')]);
  return home;
}

/** An HTTPS server on 127.0.0.1 with `server`'s certificate. */
async function httpsServerWith(server: { cert: string; key: string }): Promise<number> {
  const listener = https.createServer(server, (_req, res) => res.end('ok'));
  await new Promise<void>((resolve) => listener.listen(0, '127.0.0.1', resolve));
  after(() => listener.close());
  return (listener.address() as net.AddressInfo).port;
}

describe('the local CA', async () => {
  const dir = await preparedState();
  const caPem = read(dir, 'ca.pem');
  const stranger = await certificateFor(dir, [{ type: 'dns', value: 'bank.example' }]);
  const strangerByAddress = await certificateFor(dir, [{ type: 'ip', value: '192.0.2.7' }]);
  const ownLeaf = await certificateFor(dir, [{ type: 'dns', value: 'localhost' }]);

  it('may certify localhost, 127.0.0.1 and ::1 only (critical name constraints), for a year at most', async () => {
    const { stdout } = await run('openssl', ['x509', '-noout', '-text', '-in', path.join(dir, 'ca.pem')]);
    const lines = stdout.split('\n').map((line) => line.trim());
    const start = lines.indexOf('X509v3 Name Constraints: critical');
    assert.ok(start > 0 && lines[start + 1] === 'Permitted:', stdout);
    const after = lines.slice(start + 2);
    const permitted = after.slice(0, after.findIndex((l) => !/^(DNS|IP):/.test(l)));
    assert.deepEqual(permitted, [
      'DNS:localhost',
      'IP:127.0.0.1/255.255.255.255',
      'IP:0:0:0:0:0:0:0:1/FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF',
    ]);
    assert.doesNotMatch(stdout, /Excluded:/);
    const ca = new X509Certificate(caPem);
    const days = (Date.parse(ca.validTo) - Date.parse(ca.validFrom)) / DAY_MS;
    assert.ok(days <= 366 && days >= 365, `valid for ${days} days`);
    const server = new X509Certificate(read(dir, 'server.pem'));
    assert.ok(Date.parse(server.validTo) <= Date.parse(ca.validTo), 'the server certificate does not outlive its CA');
  });

  it('signs a server certificate that OpenSSL and Node trust for every loopback name', async () => {
    assert.match(await opensslVerifies(dir, read(dir, 'server.pem')), /: OK$/);
    const server = { cert: read(dir, 'server.pem'), key: read(dir, 'server-key.pem') };
    assert.equal(await nodeTlsAnswer(caPem, server, 'localhost'), 'trusted');
    assert.equal(await nodeTlsAnswer(caPem, ownLeaf, 'localhost'), 'trusted', 'a certificate made like the stranger\'s, for localhost');
  });

  it('is no use for any other name, even with its key', async () => {
    for (const leaf of [stranger, strangerByAddress]) assert.match(await opensslVerifies(dir, leaf.cert), /permitted subtree violation/);
    assert.equal(await nodeTlsAnswer(caPem, stranger, 'bank.example'), 'permitted subtree violation');
  });

  it('is accepted and bounded alike by GLib\'s GnuTLS, as WebKitGTK checks', { skip: !gnutlsAvailable && 'no /usr/bin/python3 with GObject introspection' }, async () => {
    for (const identity of ['localhost', '127.0.0.1', '::1']) assert.equal(await gnutlsFlags(dir, read(dir, 'server.pem'), identity), 0, identity);
    assert.equal(await gnutlsFlags(dir, ownLeaf.cert, 'localhost'), 0, 'a certificate made like the stranger\'s, for localhost');
    const strangerFlags = await gnutlsFlags(dir, stranger.cert, 'bank.example');
    assert.notEqual(strangerFlags & ~BAD_IDENTITY, 0, `flags ${strangerFlags}`);
    assert.notEqual(await gnutlsFlags(dir, strangerByAddress.cert, '192.0.2.7'), 0);
  });

  it(
    'is accepted and bounded alike by Chromium, trusted through NSS as `make trust-sandbox` does',
    { skip: (!chromiumPath && 'no Chromium installed') || (!certutilAvailable && 'no certutil (libnss3-tools)') },
    async () => {
      const sandbox = await sandboxForThisFile({ stateDir: dir });
      const strangerPort = await httpsServerWith(stranger);
      const ownLeafPort = await httpsServerWith(ownLeaf);
      const browser = await chromium.launch({
        executablePath: chromiumPath!,
        // No --ignore-certificate-errors-spki-list: the chain is checked against the NSS database.
        args: ['--no-sandbox', '--disable-gpu', `--host-resolver-rules=MAP bank.example 127.0.0.1`],
        env: { ...process.env, HOME: await homeTrusting(dir) },
      });
      try {
        const page = await browser.newPage();
        const own = await page.goto(`${sandbox.serviceUrl}/healthz`);
        assert.equal(own?.status(), 200);
        assert.equal((await page.goto(`https://localhost:${ownLeafPort}/`))?.status(), 200, 'a certificate made like the stranger\'s, for localhost');
        // Chromium names a name constraint violation ERR_CERT_INVALID.
        await assert.rejects(page.goto(`https://bank.example:${strangerPort}/`), /net::ERR_CERT_INVALID/);
      } finally {
        await browser.close();
      }
    },
  );

  for (const old of [
    { what: 'a ten-year CA without name constraints (as older sandboxes made)', days: 3650 },
    { what: 'a one-year CA without name constraints', days: 300 },
    { what: 'a CA whose name constraints are not critical', days: 300, constraints: 'not critical' as const },
    { what: 'a constrained CA of two years', days: 730, constraints: 'critical' as const },
    { what: 'a constrained CA that ends within a month', days: 20, constraints: 'critical' as const },
  ]) {
    it(`replaces ${old.what}, and its server certificate`, async () => {
      let oldPem = '';
      const renewed = await preparedState(async (folder) => {
        await writeOldAuthority(folder, old);
        oldPem = read(folder, 'ca.pem');
      });
      assert.notEqual(read(renewed, 'ca.pem'), oldPem);
      assert.notEqual(read(renewed, 'ca-key.pem'), '', 'a key of its own');
      assert.match((await run('openssl', ['x509', '-noout', '-text', '-in', path.join(renewed, 'ca.pem')])).stdout, /Name Constraints: critical/);
      assert.match(await opensslVerifies(renewed, read(renewed, 'server.pem')), /: OK$/);
    });
  }

  it('keeps a CA that is constrained, a year long and not near its end', async () => {
    const again = await preparedState(async (folder) => {
      for (const name of ['ca.pem', 'ca-key.pem', 'server.pem', 'server-key.pem']) fs.copyFileSync(path.join(dir, name), path.join(folder, name));
    });
    assert.equal(read(again, 'ca.pem'), caPem);
    assert.equal(read(again, 'server.pem'), read(dir, 'server.pem'));
  });
});
