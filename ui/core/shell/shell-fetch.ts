// fetch() through the desktop shell's HTTP client, which is not bound by the page's
// origin rules. Takes the same arguments as the page's fetch plus the shell's client
// settings, and answers with a standard Response whose body streams from the shell.
// `shellRequest` is the same in one bridge call, for the requests that nobody cancels.
import { invoke, ShellChannel } from './bridge';

/** A proxy for one scheme: its address, optionally with credentials and exceptions. */
export type ShellProxyEntry =
  | string
  | { url: string; basicAuth?: { username: string; password: string }; noProxy?: string };

/** One proxy for every request, or one per scheme ("all" for the schemes not named). */
export type ShellProxy = ShellProxyEntry | { http?: ShellProxyEntry; https?: ShellProxyEntry; all?: ShellProxyEntry };

/** The page's request options plus the settings of the shell's client. */
export interface ShellRequestInit extends RequestInit {
  /** 0 follows no redirect, n at most n; the shell's default when absent. */
  maxRedirections?: number;
  /** Connection timeout in milliseconds. */
  connectTimeout?: number;
  proxy?: ShellProxy;
  /** Relaxed certificate checks; the shell refuses any request that asks for them. */
  danger?: { acceptInvalidCerts?: boolean; acceptInvalidHostnames?: boolean };
}

type HeaderPair = [name: string, value: string];

/** The head of a response as the shell answers it. */
interface ResponseHead {
  status: number;
  statusText: string;
  url: string;
  headers: HeaderPair[];
}

/** The answer of "http:send": the head, and the handle whose body "http:read_body" reads. */
interface SentResponse extends ResponseHead {
  rid: number;
}

/** The answer of "http:fetch": the head with the whole body (base64), or the handle of a larger one. */
interface FetchedResponse extends ResponseHead {
  body?: string;
  rid?: number;
}

/** What the shell's client is asked to send, from the page's request and the client settings. */
interface ClientConfig {
  method: string;
  url: string;
  headers: HeaderPair[];
  data: number[] | null;
  maxRedirections?: number;
  connectTimeout?: number;
  proxy?: ShellProxy;
  danger?: ShellRequestInit['danger'];
}

/** The page's text for a request stopped through its abort signal. */
const cancelledText = 'Request cancelled';

/** Statuses whose response never has a body. */
const nullBodyStatuses = new Set([101, 103, 204, 205, 304]);

/** The last byte of every body message: this one ends the body, any other carries a chunk. */
const endOfBody = 1;

export async function shellFetch(input: RequestInfo | URL, init?: ShellRequestInit): Promise<Response> {
  const signal = init?.signal ?? (input instanceof Request ? input.signal : undefined);
  if (signal?.aborted) throw cancelled();
  const clientConfig = await clientConfigOf(input, init);

  if (signal?.aborted) throw cancelled();
  const requestId = await call<number>('http:prepare', { clientConfig });
  const cancelRequest = () => void call('http:cancel', { rid: requestId }).catch(() => undefined);
  if (signal?.aborted) {
    cancelRequest();
    throw cancelled();
  }

  signal?.addEventListener('abort', cancelRequest);
  let sent: SentResponse;
  try {
    sent = await call<SentResponse>('http:send', { rid: requestId });
  } catch (error) {
    throw signal?.aborted ? cancelled() : error;
  } finally {
    signal?.removeEventListener('abort', cancelRequest);
  }

  const hasBody = !nullBodyStatuses.has(sent.status);
  return toResponse(sent, hasBody ? bodyStream(sent.rid, signal) : null);
}

/**
 * shellFetch in one bridge call: the shell answers with the head and, for a body of up to
 * 1 MiB, the whole body; a larger one streams as in shellFetch. It cannot be stopped, so a
 * request with an abort signal (or a Request, which always carries one) goes through
 * shellFetch.
 */
export async function shellRequest(input: RequestInfo | URL, init?: ShellRequestInit): Promise<Response> {
  if (init?.signal || input instanceof Request) return shellFetch(input, init);
  const fetched = await call<FetchedResponse>('http:fetch', { clientConfig: await clientConfigOf(input, init) });
  if (nullBodyStatuses.has(fetched.status)) return toResponse(fetched, null);
  if (fetched.body !== undefined) return toResponse(fetched, fromBase64(fetched.body));
  return toResponse(fetched, bodyStream(fetched.rid!, undefined));
}

/**
 * The request in the terms of the shell's client. The standard request does the work of
 * reading the body and naming its content type. It gets no signal: the page's own signal may
 * come from another realm than its Request.
 */
async function clientConfigOf(input: RequestInfo | URL, init: ShellRequestInit | undefined): Promise<ClientConfig> {
  const { maxRedirections, connectTimeout, proxy, danger, ...requestInit } = init ?? {};
  const request = new Request(input, { ...requestInit, signal: null });
  const headers = headerList(requestInit.headers);
  request.headers.forEach((value, name) => {
    if (!headers.some(([known]) => known.toLowerCase() === name)) headers.push([name, value]);
  });
  const body = new Uint8Array(await request.arrayBuffer());
  return {
    method: request.method,
    url: request.url,
    headers,
    data: body.length > 0 ? Array.from(body) : null,
    maxRedirections,
    connectTimeout,
    proxy,
    danger,
  };
}

function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  return Uint8Array.from(atob(text), (character) => character.charCodeAt(0));
}

/** The options' headers in their given order, every value as a string. */
function headerList(headers: HeadersInit | undefined): HeaderPair[] {
  if (!headers) return [];
  const pairs = headers instanceof Headers ? [...headers] : Array.isArray(headers) ? headers : Object.entries(headers);
  return pairs.map(([name, value]) => [name, String(value)]);
}

/**
 * The response body as the shell sends it over a channel once the stream starts. An abort
 * fails the stream at once, so a reader never waits for a message that may never come, and
 * stops the shell's transfer, which would otherwise go on to its end for nobody. A reader that
 * cancels the stream stops it as well.
 */
function bodyStream(responseId: number, signal: AbortSignal | undefined): ReadableStream<Uint8Array> {
  let stopReading: () => void = () => undefined;
  const stopTransfer = () => void call('http:cancel', { rid: responseId }).catch(() => undefined);
  return new ReadableStream<Uint8Array>({
    start(controller) {
      const channel = new ShellChannel<Uint8Array>();
      let finished = false;
      const finish = () => {
        finished = true;
        channel.close();
        signal?.removeEventListener('abort', abort);
      };
      const fail = (error: Error) => {
        if (finished) return;
        finish();
        controller.error(error);
      };
      const abort = () => {
        if (finished) return;
        stopTransfer();
        fail(cancelled());
      };
      stopReading = () => {
        if (finished) return;
        stopTransfer();
        finish();
      };

      channel.onmessage = (message) => {
        if (finished) return;
        if (signal?.aborted) return abort();
        const bytes = message instanceof Uint8Array ? message : new Uint8Array(message as ArrayLike<number>);
        const flag = bytes.at(-1);
        if (flag === undefined) return;
        const chunk = bytes.subarray(0, -1);
        if (chunk.length > 0) controller.enqueue(chunk);
        if (flag === endOfBody) {
          finish();
          controller.close();
        }
      };
      signal?.addEventListener('abort', abort);
      // The end of the body comes as a message; the call's own answer only matters as a failure.
      call('http:read_body', { rid: responseId, streamChannel: channel }).catch(fail);
      if (signal?.aborted) abort();
    },
    cancel() {
      stopReading();
    },
  });
}

function toResponse(sent: ResponseHead, body: ReadableStream<Uint8Array> | Uint8Array<ArrayBuffer> | null): Response {
  // The Response constructor accepts only 200 to 599; others (101, 103) get their code afterwards.
  const constructible = sent.status >= 200 && sent.status <= 599;
  const response = new Response(body, {
    status: constructible ? sent.status : 200,
    statusText: sent.statusText,
    headers: sent.headers,
  });
  if (!constructible) {
    Object.defineProperty(response, 'status', { value: sent.status });
    Object.defineProperty(response, 'ok', { value: false });
  }
  Object.defineProperty(response, 'url', { value: sent.url });
  return response;
}

function cancelled(): Error {
  return new Error(cancelledText);
}

/** A shell operation whose failure, which the shell reports as its message, becomes an Error. */
async function call<T>(command: string, args: Record<string, unknown>): Promise<T> {
  try {
    return await invoke<T>(command, args);
  } catch (reason) {
    throw reason instanceof Error ? reason : new Error(String(reason));
  }
}
