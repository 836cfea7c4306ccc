import { provideHttpClient } from '@angular/common/http';
import { ProviderToken } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { ACCESS_TOKEN_SOURCE } from '../access-token';
import { provideApiTransport } from '../provide-api-transport';

/** A write whose caller needs only to know that the service did it. */
export interface OutcomeWrite {
  name: string;
  /** Sends the write through the service that `get` hands out. */
  write: (get: <T>(token: ProviderToken<T>) => T) => Promise<unknown>;
  /** What the write completes with when the service did it. */
  done: unknown;
}

/** Success answers the service may send to a write, none of them a JSON record. */
const bareSuccesses: [string, () => Response][] = [
  ['201 announced as JSON without a body', () => new Response('', { status: 201, headers: { 'content-type': 'application/json' } })],
  ['204 announced as JSON', () => new Response(null, { status: 204, headers: { 'content-type': 'application/json; charset=utf-8' } })],
  ['200 with text that is no JSON', () => new Response('OK', { status: 200, headers: { 'content-type': 'application/json' } })],
  ['202 with an HTML page', () => new Response('<html>angenommen</html>', { status: 202, headers: { 'content-type': 'text/html' } })],
  ['200 with a JSON record', () => new Response('{"id":4}', { status: 200, headers: { 'content-type': 'application/json' } })],
];

/**
 * Every write of `writes`, answered through the real transport by each success the service
 * may send, completes as done: what the service accepted must not look failed, or the user
 * sends it again. (A read of such an answer still fails; the transport's tests say so.)
 */
export function itTakesEverySuccessAsDone(writes: OutcomeWrite[]): void {
  const cases = writes.flatMap((write) => bareSuccesses.map(([answer, respond]) => ({ ...write, answer, respond })));

  it.each(cases)('$name is done on a $answer', async ({ write, done, respond }) => {
    // The file's own setup may have used the module already: this case has a transport of its own.
    TestBed.resetTestingModule();
    TestBed.configureTestingModule({
      providers: [
        provideHttpClient(),
        provideApiTransport(),
        { provide: ACCESS_TOKEN_SOURCE, useValue: { getAccessToken: async () => 'token-1' } },
      ],
    });
    // The page's fetch, which the browser's platform sends through.
    const fetch = vi.fn(async () => respond());
    vi.stubGlobal('fetch', fetch);
    try {
      await expect(write((token) => TestBed.inject(token))).resolves.toEqual(done);
      expect(fetch).toHaveBeenCalledOnce();
    } finally {
      vi.unstubAllGlobals();
    }
  });
}
