import path from 'node:path';
import { z } from 'zod';
import { PATH_SEGMENT } from './update-paths.ts';

/** The body of the control that publishes a release (`POST /__sandbox/update-release`). */
export const releaseRequestSchema = z
  .object({
    /** The manifest's "version", as given (a leading "v" is the program's business). */
    version: z.string().regex(PATH_SEGMENT, 'version must be a plain path segment'),
    /**
     * The version that the signature's trusted comment names ("tarnwell-orvane <version> <name>");
     * the manifest's version unless a test signs a release as another one.
     */
    signedVersion: z.string().regex(PATH_SEGMENT, 'signedVersion must be a plain version').optional(),
    /** The release file to serve: an absolute path on this machine, read once when publishing. */
    file: z.string().refine((p) => path.isAbsolute(p), 'file must be an absolute path').optional(),
    /** Or the release's bytes inline, base64. */
    contentBase64: z.base64().optional(),
    /** The served file's name; the file's own name, or "tarnwell-orvane" for inline bytes. */
    name: z.string().regex(PATH_SEGMENT, 'name must be a plain file name').optional(),
    /** "static": under "platforms"; "dynamic": top-level "url" and "signature". */
    form: z.enum(['static', 'dynamic']).default('static'),
    notes: z.string().optional(),
    /** Published as "pub_date" as it is, so that a test can also publish an invalid one. */
    pubDate: z.string().optional(),
    /** The manifest's answer status: 2xx with the manifest, 204 without, any other with an error record. */
    status: z.number().int().min(200).max(599).default(200),
    /** Serves the file with one byte changed after signing. */
    tamper: z.boolean().default(false),
    /** Static form with only a "windows-x86_64" entry. */
    otherPlatformOnly: z.boolean().default(false),
    /** Announces the whole Content-Length, then ends the body halfway. */
    truncate: z.boolean().default(false),
  })
  .strict()
  .refine((r) => (r.file === undefined) !== (r.contentBase64 === undefined), 'give either file or contentBase64')
  .refine((r) => !(r.otherPlatformOnly && r.form === 'dynamic'), 'otherPlatformOnly needs the static form');

export type ReleaseRequest = z.infer<typeof releaseRequestSchema>;
