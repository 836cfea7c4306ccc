import { z } from 'zod';
import { PATH_SEGMENT } from './update-paths.ts';

/** Larger than any release file of ours (a program with its user interface, a package) in base64. */
export const RELEASE_BODY_LIMIT = '400mb';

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
    /**
     * The release's bytes, base64. The caller reads its file itself (the harness does): no
     * control reads a file of this machine that a request names.
     */
    contentBase64: z.base64(),
    /** The served file's name; "tarnwell-orvane" when absent. */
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
  .refine((r) => !(r.otherPlatformOnly && r.form === 'dynamic'), 'otherPlatformOnly needs the static form');

export type ReleaseRequest = z.infer<typeof releaseRequestSchema>;
