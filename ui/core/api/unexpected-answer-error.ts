import * as z from 'zod/mini';

/**
 * An answer of the service that does not have the shape of the record the caller reads.
 * It fails the read like a transport error, so the screen shows its error state instead of
 * a template breaking on a missing field; the message names the request and the fields.
 */
export class UnexpectedAnswerError extends Error {
  /** What was wrong, field by field. */
  readonly issues: readonly z.core.$ZodIssue[];

  constructor(
    /** The request, as "GET /api/v1/…". */
    readonly request: string,
    error: z.core.$ZodError,
  ) {
    super(`Unexpected answer to ${request}: ${z.prettifyError(error)}`);
    this.name = 'UnexpectedAnswerError';
    this.issues = error.issues;
  }
}
