import { HttpErrorResponse } from '@angular/common/http';
import { HttpTestingController } from '@angular/common/http/testing';

import { UnexpectedAnswerError } from '../unexpected-answer-error';
import { withUnknownFields } from './answer-cases';

/** One read of a service whose answer is checked against its schema. */
export interface CheckedRead {
  name: string;
  read: () => Promise<unknown>;
  /** The address with its query, as the request carries it. */
  url: string;
  good: unknown;
  /** What the good answer reads as, when the check fills gaps in it; else the good answer itself. */
  readsAs?: unknown;
  /** An answer that fails as a whole. */
  broken: unknown;
  /** Where in the broken answer the check must point; absent when the answer itself is of the wrong kind. */
  where?: string;
  /**
   * For an answer with a list: one with a record that cannot be read, what it reads as (the
   * other records) and where in the answer the check points at the left-out record.
   */
  leftOut?: { answer: unknown; readsAs: unknown; where: string };
  /** The record passes every field through, known or not (it is written back whole). */
  keepsUnknownFields?: boolean;
}

/** Sends the read, answers it with `body` (or a 503) and hands back how it ended. */
export async function answerRead(
  http: HttpTestingController,
  read: CheckedRead,
  body: unknown,
  failure?: { status: number; statusText: string },
): Promise<{ value?: unknown; error?: unknown }> {
  const answer = read.read();
  // The services' async bodies reach the HTTP client only after a turn of the event loop.
  await new Promise((resolve) => setTimeout(resolve));
  const request = http.expectOne((candidate) => candidate.urlWithParams === read.url);
  expect(request.request.method).toBe('GET');
  request.flush(body as object, failure);
  return answer.then(
    (value) => ({ value }),
    (error: unknown) => ({ error }),
  );
}

/**
 * The checks every checked read passes: the good answer comes back as it is, fields the
 * interface does not know are dropped, a broken answer fails naming the request and the field,
 * and a failed request fails with the transport's error.
 */
export function itChecksEveryAnswer(reads: CheckedRead[], http: () => HttpTestingController): void {
  const readsAs = (read: CheckedRead) => ('readsAs' in read ? read.readsAs : read.good);

  it.each(reads)('$name sends GET $url and hands back the checked answer', async (read) => {
    expect(await answerRead(http(), read, read.good)).toEqual({ value: readsAs(read) });
  });

  it.each(reads.filter((read) => !read.keepsUnknownFields))('$name ignores fields it does not know', async (read) => {
    expect(await answerRead(http(), read, withUnknownFields(read.good))).toEqual({ value: readsAs(read) });
  });

  it.each(reads)('$name fails with an error naming the request and the field of a broken answer', async (read) => {
    const { error } = await answerRead(http(), read, read.broken);
    expect(error).toBeInstanceOf(UnexpectedAnswerError);
    const { message } = error as Error;
    expect(message.startsWith(`Unexpected answer to GET ${read.url.split('?')[0]}: `)).toBe(true);
    if (read.where) expect(message).toContain(`→ at ${read.where}`);
    else expect(message).not.toContain('→ at');
  });

  const withLists = reads.filter((read) => read.leftOut);
  it.each(withLists)('$name leaves out a record it cannot read, keeps the others and says so once', async (read) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    try {
      const { answer, readsAs: rest, where } = read.leftOut!;
      // Read twice, as a list read again and again would be: the record is reported once.
      expect(await answerRead(http(), read, answer)).toEqual({ value: rest });
      expect(await answerRead(http(), read, answer)).toEqual({ value: rest });
      expect(warn).toHaveBeenCalledOnce();
      const [message] = warn.mock.calls[0]!;
      expect(message).toContain(`of the answer to GET ${read.url.split('?')[0]}: `);
      expect(message).toContain(`→ at ${where}`);
    } finally {
      warn.mockRestore();
    }
  });

  it.each(reads)('$name fails with the transport error', async (read) => {
    const { error } = await answerRead(http(), read, 'down', { status: 503, statusText: 'Unavailable' });
    expect(error).toBeInstanceOf(HttpErrorResponse);
    expect(error).toMatchObject({ status: 503 });
  });
}
