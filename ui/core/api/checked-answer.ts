import { HttpClient, HttpParams } from '@angular/common/http';
import { firstValueFrom } from 'rxjs';
import { en } from 'zod/locales';
import * as z from 'zod/mini';

import { checkingAnswerOf } from './readable-list';
import { UnexpectedAnswerError } from './unexpected-answer-error';

// The lean build of zod says only "Invalid input" until it is given a language; the texts go
// to the console, which is in English.
z.config(en());

/**
 * Reads `path` and hands back its JSON answer as the record that `schema` describes. Fields
 * the schema does not name are dropped (the service may send more than is read); an answer
 * that lacks a field or has one of the wrong type fails with `UnexpectedAnswerError`, except
 * for a record of a list, which is left out (see `readableList`).
 */
export async function getChecked<T>(
  http: HttpClient,
  path: string,
  schema: z.ZodMiniType<T>,
  params?: HttpParams,
): Promise<T> {
  const answer = await firstValueFrom(http.get<unknown>(path, { params }));
  return parseAnswer(schema, answer, `GET ${path}`);
}

/**
 * The answer as the record `schema` describes, or `UnexpectedAnswerError` naming `request`.
 * A list in it read with `readableList` loses only its unreadable records.
 */
export function parseAnswer<T>(schema: z.ZodMiniType<T>, answer: unknown, request: string): T {
  const result = checkingAnswerOf(request, () => schema.safeParse(answer));
  if (!result.success) throw new UnexpectedAnswerError(request, result.error);
  return result.data;
}
