import { createHash, webcrypto, randomBytes } from 'node:crypto';

type CryptoKey = webcrypto.CryptoKey;
type CryptoKeyPair = webcrypto.CryptoKeyPair;
import fs from 'node:fs/promises';
import path from 'node:path';
// The certificate library needs the Reflect metadata API before it loads.
import '@abraham/reflection';
import * as x509 from '@peculiar/x509';
import { exportJWK, generateKeyPair, calculateJwkThumbprint, type JWK } from 'jose';

x509.cryptoProvider.set(webcrypto as never);

/**
 * What the sandbox keeps between starts, outside git: the local certificate authority, the
 * server certificate it signs, the identity provider's signing keys and its cookie keys.
 */
export interface SandboxState {
  caFile: string;
  caPem: string;
  certPem: string;
  keyPem: string;
  signingKeys: JWK[];
  cookieKeys: string[];
  /** Base64 SHA-256 of the server certificate's public key, for Chromium's --ignore-certificate-errors-spki-list. */
  serverSpki: string;
}

const FILES = {
  ca: 'ca.pem',
  caKey: 'ca-key.pem',
  cert: 'server.pem',
  certKey: 'server-key.pem',
  signingKeys: 'signing-keys.json',
  spki: 'server-spki.txt',
  cookieKeys: 'cookie-keys.json',
  lock: '.lock',
};

const EC = { name: 'ECDSA', namedCurve: 'P-256', hash: 'SHA-256' } as const;
const DAY_MS = 24 * 3600 * 1000;
/** The CA lives a year; one that would live longer (an older sandbox made ten years) is made anew. */
const AUTHORITY_DAYS = 365;
/** A certificate is made anew when less than this is left of it. */
const RENEW_BEFORE_MS = 30 * DAY_MS;
const SERVER_NAMES: x509.JsonGeneralName[] = [
  { type: 'dns', value: 'localhost' },
  { type: 'ip', value: '127.0.0.1' },
  { type: 'ip', value: '::1' },
];

/** One DER element of a short form length (under 128 bytes, all that the name constraints need). */
function der(tag: number, ...content: Uint8Array[]): Uint8Array {
  const body = Buffer.concat(content);
  if (body.length > 127) throw new Error('DER element too long for a short form length');
  return Buffer.concat([Buffer.from([tag, body.length]), body]);
}

/**
 * The CA's name constraints (RFC 5280, 4.2.1.10): it may certify localhost, 127.0.0.1 and ::1
 * and nothing else, so that a CA the machine trusts is no master key for every web site should
 * its key leak. NameConstraints { permittedSubtrees [0] } of three GeneralSubtrees, each of one
 * GeneralName: dNSName [2], iPAddress [7] as address and mask.
 */
export const NAME_CONSTRAINTS_OID = '2.5.29.30';
export const PERMITTED_NAMES_DER = (() => {
  const subtree = (name: Uint8Array) => der(0x30, name);
  const loopback6 = Buffer.alloc(16);
  loopback6[15] = 1;
  return der(
    0x30,
    der(
      0xa0,
      subtree(der(0x82, Buffer.from('localhost', 'ascii'))),
      subtree(der(0x87, Buffer.from([127, 0, 0, 1, 255, 255, 255, 255]))),
      subtree(der(0x87, loopback6, Buffer.alloc(16, 0xff))),
    ),
  );
})();

/** A CA is kept while it has the critical name constraints, lives at most a year and has a month left. */
function authorityUsable(cert: x509.X509Certificate): boolean {
  const constraints = cert.getExtension(NAME_CONSTRAINTS_OID);
  return (
    constraints !== null &&
    constraints.critical &&
    Buffer.from(constraints.value).equals(PERMITTED_NAMES_DER) &&
    cert.notAfter.getTime() - cert.notBefore.getTime() <= (AUTHORITY_DAYS + 1) * DAY_MS &&
    cert.notAfter.getTime() - Date.now() >= RENEW_BEFORE_MS
  );
}

async function exists(file: string): Promise<boolean> {
  try {
    await fs.access(file);
    return true;
  } catch {
    return false;
  }
}

/** Writes beside the target, flushes, renames over it and syncs the folder. */
export async function writeAtomically(file: string, content: string | Uint8Array, mode: number): Promise<void> {
  const temporary = `${file}.${process.pid}.${randomBytes(4).toString('hex')}.tmp`;
  const handle = await fs.open(temporary, 'wx', mode);
  try {
    await handle.writeFile(content);
    await handle.sync();
  } finally {
    await handle.close();
  }
  await fs.rename(temporary, file);
  const folder = await fs.open(path.dirname(file), 'r');
  try {
    await folder.sync();
  } finally {
    await folder.close();
  }
}

/** Several sandboxes may start at once on the same state folder; the first one creates the files. */
async function withLock<T>(dir: string, work: () => Promise<T>): Promise<T> {
  const lockFile = path.join(dir, FILES.lock);
  const deadline = Date.now() + 30_000;
  for (;;) {
    try {
      const handle = await fs.open(lockFile, 'wx', 0o600);
      await handle.writeFile(String(process.pid));
      await handle.close();
      break;
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== 'EEXIST') throw error;
      const stat = await fs.stat(lockFile).catch(() => undefined);
      if (stat && Date.now() - stat.mtimeMs > 30_000) {
        await fs.rm(lockFile, { force: true });
        continue;
      }
      if (Date.now() > deadline) throw new Error(`state folder ${dir} stays locked by ${lockFile}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
  try {
    return await work();
  } finally {
    await fs.rm(lockFile, { force: true });
  }
}

function randomSerial(): string {
  const bytes = randomBytes(16);
  bytes[0]! &= 0x7f;
  return bytes.toString('hex');
}

function pkcs8Pem(der: ArrayBuffer): string {
  return x509.PemConverter.encode(der, 'PRIVATE KEY');
}

async function importEcPrivateKey(pem: string): Promise<CryptoKey> {
  const der = x509.PemConverter.decodeFirst(pem);
  return (await webcrypto.subtle.importKey('pkcs8', der, EC, true, ['sign'])) as CryptoKey;
}

async function createAuthority(): Promise<{ cert: x509.X509Certificate; keyPem: string }> {
  const keys = (await webcrypto.subtle.generateKey(EC, true, ['sign', 'verify'])) as CryptoKeyPair;
  const notBefore = new Date(Date.now() - DAY_MS);
  const cert = await x509.X509CertificateGenerator.createSelfSigned({
    serialNumber: randomSerial(),
    name: 'CN=Tarnwell Sandbox Local CA, O=Tarnwell Sandbox',
    notBefore,
    notAfter: new Date(notBefore.getTime() + (AUTHORITY_DAYS + 1) * DAY_MS),
    keys,
    signingAlgorithm: EC,
    extensions: [
      new x509.BasicConstraintsExtension(true, 0, true),
      new x509.KeyUsagesExtension(x509.KeyUsageFlags.keyCertSign | x509.KeyUsageFlags.cRLSign, true),
      new x509.Extension(NAME_CONSTRAINTS_OID, true, PERMITTED_NAMES_DER),
      await x509.SubjectKeyIdentifierExtension.create(keys.publicKey),
    ],
  });
  const keyPem = pkcs8Pem((await webcrypto.subtle.exportKey('pkcs8', keys.privateKey as never)) as ArrayBuffer);
  return { cert, keyPem };
}

async function createServerCertificate(
  authority: x509.X509Certificate,
  authorityKey: CryptoKey,
): Promise<{ certPem: string; keyPem: string }> {
  const keys = (await webcrypto.subtle.generateKey(EC, true, ['sign', 'verify'])) as CryptoKeyPair;
  const notBefore = new Date(Date.now() - DAY_MS);
  const cert = await x509.X509CertificateGenerator.create({
    serialNumber: randomSerial(),
    subject: 'CN=localhost, O=Tarnwell Sandbox',
    issuer: authority.subject,
    notBefore,
    // Browsers refuse server certificates that live longer than 398 days; none outlives its CA.
    notAfter: new Date(Math.min(notBefore.getTime() + 397 * DAY_MS, authority.notAfter.getTime())),
    publicKey: keys.publicKey,
    signingKey: authorityKey,
    signingAlgorithm: EC,
    extensions: [
      new x509.BasicConstraintsExtension(false, undefined, true),
      new x509.KeyUsagesExtension(x509.KeyUsageFlags.digitalSignature, true),
      new x509.ExtendedKeyUsageExtension([x509.ExtendedKeyUsage.serverAuth], false),
      new x509.SubjectAlternativeNameExtension(SERVER_NAMES, false),
      await x509.SubjectKeyIdentifierExtension.create(keys.publicKey),
      await x509.AuthorityKeyIdentifierExtension.create(authority, false),
    ],
  });
  const keyPem = pkcs8Pem((await webcrypto.subtle.exportKey('pkcs8', keys.privateKey as never)) as ArrayBuffer);
  return { certPem: cert.toString('pem'), keyPem };
}

/** A server certificate is kept while the CA signed it, it names every loopback name and has a month left. */
async function serverCertificateUsable(certPem: string, authority: x509.X509Certificate): Promise<boolean> {
  try {
    const cert = new x509.X509Certificate(certPem);
    if (cert.notAfter.getTime() - Date.now() < RENEW_BEFORE_MS) return false;
    if (!(await cert.verify({ publicKey: authority.publicKey, signatureOnly: true }))) return false;
    const san = cert.getExtension(x509.SubjectAlternativeNameExtension);
    const names = new Set(san?.names.toJSON().map((n) => `${n.type}:${n.value}`) ?? []);
    return SERVER_NAMES.every((n) => names.has(`${n.type}:${n.value}`));
  } catch {
    return false;
  }
}

async function createSigningKey(): Promise<JWK> {
  const { privateKey } = await generateKeyPair('RS256', { extractable: true, modulusLength: 2048 });
  const jwk = await exportJWK(privateKey);
  return { ...jwk, kid: await calculateJwkThumbprint(jwk), alg: 'RS256', use: 'sig' };
}

/** Loads the kept state from the folder, creating whatever is missing or no longer usable. */
export async function loadOrCreateState(dir: string): Promise<SandboxState> {
  await fs.mkdir(dir, { recursive: true, mode: 0o700 });
  return withLock(dir, async () => {
    const file = (name: keyof typeof FILES) => path.join(dir, FILES[name]);

    let authority: x509.X509Certificate | undefined;
    let authorityKeyPem: string | undefined;
    if ((await exists(file('ca'))) && (await exists(file('caKey')))) {
      authority = new x509.X509Certificate(await fs.readFile(file('ca'), 'utf8'));
      authorityKeyPem = await fs.readFile(file('caKey'), 'utf8');
      // A CA of an older sandbox (ten years, no name constraints) or one near its end is replaced,
      // key and all; `make trust-sandbox` then puts the new one where the old one was trusted.
      if (!authorityUsable(authority)) {
        authority = undefined;
        process.stderr.write(
          `[sandbox] the local CA in ${dir} lives longer than a year, has no name constraints or ends within a month: making a new one` +
            ' (where the old one was trusted, `make trust-sandbox` replaces it)\n',
        );
      }
    }
    let renewServer = false;
    if (!authority || !authorityKeyPem) {
      const created = await createAuthority();
      authority = created.cert;
      authorityKeyPem = created.keyPem;
      await writeAtomically(file('caKey'), authorityKeyPem, 0o600);
      await writeAtomically(file('ca'), authority.toString('pem'), 0o644);
      renewServer = true;
    }
    const caPem = authority.toString('pem');

    let certPem = (await exists(file('cert'))) ? await fs.readFile(file('cert'), 'utf8') : '';
    let keyPem = (await exists(file('certKey'))) ? await fs.readFile(file('certKey'), 'utf8') : '';
    if (renewServer || !keyPem || !(await serverCertificateUsable(certPem, authority))) {
      ({ certPem, keyPem } = await createServerCertificate(authority, await importEcPrivateKey(authorityKeyPem)));
      await writeAtomically(file('certKey'), keyPem, 0o600);
      await writeAtomically(file('cert'), certPem, 0o644);
    }

    let signingKeys: JWK[];
    if (await exists(file('signingKeys'))) {
      signingKeys = (JSON.parse(await fs.readFile(file('signingKeys'), 'utf8')) as { keys: JWK[] }).keys;
    } else {
      signingKeys = [await createSigningKey()];
      await writeAtomically(file('signingKeys'), JSON.stringify({ keys: signingKeys }, null, 2), 0o600);
    }

    let cookieKeys: string[];
    if (await exists(file('cookieKeys'))) {
      cookieKeys = JSON.parse(await fs.readFile(file('cookieKeys'), 'utf8')) as string[];
    } else {
      cookieKeys = [randomBytes(32).toString('base64url')];
      await writeAtomically(file('cookieKeys'), JSON.stringify(cookieKeys), 0o600);
    }

    const spki = Buffer.from(new x509.X509Certificate(certPem).publicKey.rawData);
    const serverSpki = createHash('sha256').update(spki).digest('base64');
    if (!(await exists(file('spki'))) || (await fs.readFile(file('spki'), 'utf8')).trim() !== serverSpki) {
      await writeAtomically(file('spki'), `${serverSpki}\n`, 0o644);
    }

    return { caFile: file('ca'), caPem, certPem, keyPem, signingKeys, cookieKeys, serverSpki };
  });
}
