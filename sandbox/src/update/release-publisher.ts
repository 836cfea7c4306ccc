import type { ReleaseRequest } from './release-request.ts';
import type { ReleaseSigner } from './release-signer.ts';
import { MANIFEST_PATH, releasePath } from './update-paths.ts';

/** The program's platform key, and the one a test may publish instead to leave it out. */
const OWN_PLATFORM = 'linux-x86_64';
const OTHER_PLATFORM = 'windows-x86_64';
const DEFAULT_NAME = 'tarnwell-orvane';

/** What the update endpoint serves while a release is published. */
export interface PublishedRelease {
  manifest: Record<string, unknown>;
  manifestStatus: number;
  /** Path of the release file on this server, and its absolute address. */
  path: string;
  url: string;
  name: string;
  /** The bytes served: the signed ones, or with one byte changed when tampered with. */
  bytes: Buffer;
  truncate: boolean;
}

/** What the publishing control answers: where things are, and what was signed with which key. */
export interface PublicationSummary {
  manifestUrl: string;
  url: string;
  name: string;
  size: number;
  /** The manifest as served with a 2xx status. */
  manifest: Record<string, unknown>;
  /** The "signature" value: base64 of the minisign signature file's text. */
  signature: string;
  publicKeyFile: string;
}

/** A copy with the middle byte inverted: the signature no longer matches. */
function tampered(bytes: Buffer): Buffer {
  const copy = Buffer.from(bytes);
  if (copy.length > 0) copy[copy.length >> 1] ^= 0xff;
  return copy;
}

function manifestFor(request: ReleaseRequest, file: { url: string; signature: string }): Record<string, unknown> {
  const manifest: Record<string, unknown> = { version: request.version };
  if (request.notes !== undefined) manifest['notes'] = request.notes;
  if (request.pubDate !== undefined) manifest['pub_date'] = request.pubDate;
  if (request.form === 'dynamic') return { ...manifest, ...file };
  return { ...manifest, platforms: { [request.otherPlatformOnly ? OTHER_PLATFORM : OWN_PLATFORM]: file } };
}

/** The one release that the sandbox's update endpoint offers, if any. */
export class ReleasePublisher {
  private published: PublishedRelease | undefined;

  constructor(
    private readonly serviceUrl: string,
    private readonly signer: ReleaseSigner,
  ) {}

  get current(): PublishedRelease | undefined {
    return this.published;
  }

  /** Signs the release's bytes and offers it from now on, in place of any earlier one. */
  async publish(request: ReleaseRequest): Promise<PublicationSummary> {
    const bytes = Buffer.from(request.contentBase64, 'base64');
    const name = request.name ?? DEFAULT_NAME;
    const signedVersion = request.signedVersion ?? request.version;
    const signatureText = await this.signer.sign(bytes, name, `tarnwell-orvane ${signedVersion} ${name}`);
    const signature = Buffer.from(signatureText, 'utf8').toString('base64');
    const filePath = releasePath(request.version, name);
    const url = `${this.serviceUrl}${filePath}`;
    const manifest = manifestFor(request, { url, signature });
    this.published = {
      manifest,
      manifestStatus: request.status,
      path: filePath,
      url,
      name,
      bytes: request.tamper ? tampered(bytes) : bytes,
      truncate: request.truncate,
    };
    return {
      manifestUrl: `${this.serviceUrl}${MANIFEST_PATH}`,
      url,
      name,
      size: bytes.length,
      manifest,
      signature,
      publicKeyFile: await this.signer.publicKeyFile(),
    };
  }

  /** Back to "no update": the endpoint answers 204 and no release file is served. */
  withdraw(): void {
    this.published = undefined;
  }
}
