/**
 * An identifier as it goes into an API path or query string: a decimal integer and nothing
 * else. Route parameters reach the services too, and a decoded "%2F" must never be able to
 * move a request to another path, so anything that is not a whole number is refused before
 * a request is made.
 */
export function apiId(value: number): string {
  if (!Number.isSafeInteger(value)) throw new TypeError(`Not an identifier: ${String(value)}`);
  return String(value);
}
