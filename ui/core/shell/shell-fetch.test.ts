import { shellFetch, shellRequest } from './shell-fetch';
import { FakeBridge } from './testing/fake-bridge';

type Args = Record<string, unknown>;

const sent = (status: number, rid = 21) => ({
  status,
  statusText: 'Status',
  url: 'https://app.example.org/final',
  headers: [
    ['content-type', 'text/plain'],
    ['x-trace', 'one'],
    ['x-trace', 'two'],
  ],
  rid,
});

/** A shell whose request answers `status` and streams the given body messages. */
function shellAnswering(status: number, messages: number[][] = [[1]]): FakeBridge {
  const shell: FakeBridge = new FakeBridge({
    'http:prepare': () => 7,
    'http:send': () => sent(status),
    'http:read_body': async (args) => {
      for (const message of messages) {
        await Promise.resolve();
        shell.sendOnChannel(args, ...message);
      }
      return null;
    },
    'http:cancel': () => null,
  });
  return shell;
}

afterEach(() => FakeBridge.remove());

describe('shellFetch request', () => {
  it('sends method, address, merged headers, body bytes and the client settings', async () => {
    const shell = shellAnswering(200);
    const record = JSON.stringify({ name: 'Übung' });
    await shellFetch('https://app.example.org/api/v1/alarms', {
      method: 'post',
      headers: { 'Content-Type': 'application/json', Authorization: 'Bearer t0k3n' },
      body: record,
      maxRedirections: 0,
      connectTimeout: 5000,
    });

    const { clientConfig } = shell.argsOf('http:prepare') as { clientConfig: Args };
    expect(clientConfig).toEqual({
      method: 'POST',
      url: 'https://app.example.org/api/v1/alarms',
      headers: [
        ['Content-Type', 'application/json'],
        ['Authorization', 'Bearer t0k3n'],
      ],
      data: Array.from(new TextEncoder().encode(record)),
      maxRedirections: 0,
      connectTimeout: 5000,
    });
  });

  it.each([
    ['form parameters', new URLSearchParams({ grant_type: 'refresh_token' }), 'application/x-www-form-urlencoded;charset=UTF-8'],
    ['plain text', 'Lage unverändert', 'text/plain;charset=UTF-8'],
  ])('adds the content type of a %s body that the options do not name', async (_, body, contentType) => {
    const shell = shellAnswering(200);
    await shellFetch('https://idp.example.org/token', { method: 'POST', body, headers: [['accept', 'application/json']] });

    const { clientConfig } = shell.argsOf('http:prepare') as { clientConfig: { headers: string[][]; data: number[] } };
    expect(clientConfig.headers).toEqual([
      ['accept', 'application/json'],
      ['content-type', contentType],
    ]);
    expect(new TextDecoder().decode(new Uint8Array(clientConfig.data))).toBe(body.toString());
  });

  it.each([
    ['no body', undefined],
    ['an empty body', ''],
  ])('sends data null for %s', async (_, body) => {
    const shell = shellAnswering(200);
    await shellFetch('https://app.example.org/api/v1/user', { method: body === undefined ? 'GET' : 'POST', body });
    expect(shell.argsOf('http:prepare')).toMatchObject({ clientConfig: { data: null } });
  });

  it('passes on a failure of the shell as an Error with its message', async () => {
    new FakeBridge({ 'http:prepare': () => Promise.reject('url not allowed on the configured scope: http://x.example/') });
    await expect(shellFetch('http://x.example/')).rejects.toThrowError(
      new Error('url not allowed on the configured scope: http://x.example/'),
    );
  });
});

describe('shellFetch cancellation', () => {
  it('fails before anything reaches the shell when the signal is already aborted', async () => {
    const shell = shellAnswering(200);
    const controller = new AbortController();
    controller.abort();

    await expect(shellFetch('https://app.example.org/', { signal: controller.signal })).rejects.toThrowError(
      new Error('Request cancelled'),
    );
    expect(shell.calls).toEqual([]);
  });

  it('cancels a request aborted between prepare and send, and never sends it', async () => {
    const controller = new AbortController();
    const shell = new FakeBridge({
      'http:prepare': () => {
        controller.abort();
        return 7;
      },
      'http:cancel': () => null,
    });

    await expect(shellFetch('https://app.example.org/', { signal: controller.signal })).rejects.toThrowError(
      new Error('Request cancelled'),
    );
    expect(shell.calls.slice(1)).toEqual([{ command: 'http:cancel', args: { rid: 7 } }]);
  });

  it('cancels a running send and fails with the page text', async () => {
    const controller = new AbortController();
    let failSend: (reason: string) => void = () => undefined;
    const shell = new FakeBridge({
      'http:prepare': () => 7,
      'http:send': () => new Promise((_, reject) => (failSend = reject)),
      'http:cancel': () => failSend('Request canceled'),
    });

    const response = shellFetch('https://app.example.org/', { signal: controller.signal });
    await vi.waitFor(() => expect(shell.commands()).toContain('http:send'));
    controller.abort();

    await expect(response).rejects.toThrowError(new Error('Request cancelled'));
    expect(shell.argsOf('http:cancel')).toEqual({ rid: 7 });
  });

  /** A shell whose response body sends one chunk and then nothing more. */
  function shellStallingTheBody(): FakeBridge {
    const shell: FakeBridge = new FakeBridge({
      'http:prepare': () => 7,
      'http:send': () => sent(200),
      'http:read_body': (args) => {
        shell.sendOnChannel(args, 65, 0);
        return new Promise(() => undefined); // the rest of the body never comes
      },
      'http:cancel': () => null,
    });
    return shell;
  }

  it('fails the body stream and stops the transfer when the signal aborts while the body is read', async () => {
    const controller = new AbortController();
    const shell = shellStallingTheBody();

    const response = await shellFetch('https://app.example.org/', { signal: controller.signal });
    const reader = response.body!.getReader();
    expect(await reader.read()).toEqual({ done: false, value: new Uint8Array([65]) });
    controller.abort();
    await expect(reader.read()).rejects.toThrowError(new Error('Request cancelled'));
    expect(shell.argsOf('http:cancel')).toEqual({ rid: 21 });
  });

  it('stops the transfer when the reader cancels the body', async () => {
    const shell = shellStallingTheBody();

    const response = await shellFetch('https://app.example.org/');
    const reader = response.body!.getReader();
    expect(await reader.read()).toEqual({ done: false, value: new Uint8Array([65]) });
    await reader.cancel();
    expect(shell.argsOf('http:cancel')).toEqual({ rid: 21 });
  });

  it('leaves a body that has ended alone when the signal aborts afterwards', async () => {
    const controller = new AbortController();
    const shell = shellAnswering(200, [[65, 0], [1]]);

    const response = await shellFetch('https://app.example.org/', { signal: controller.signal });
    expect(await response.text()).toBe('A');
    controller.abort();
    expect(shell.commands()).not.toContain('http:cancel');
  });
});

describe('shellFetch response', () => {
  it('reassembles the body chunks in order and carries status, final address and headers', async () => {
    shellAnswering(200, [[0x48, 0xc3, 0], [0xbc, 0x69, 0], [0], [0x21, 0], [1]]);
    const response = await shellFetch('https://app.example.org/start');

    expect(await response.text()).toBe('Hüi!');
    expect([response.status, response.statusText, response.ok, response.url]).toEqual([
      200,
      'Status',
      true,
      'https://app.example.org/final',
    ]);
    expect(response.headers.get('x-trace')).toBe('one, two');
  });

  it('gives an empty body when the only message is the end flag', async () => {
    const shell = shellAnswering(200, [[1]]);
    const response = await shellFetch('https://app.example.org/empty');

    expect(response.body).not.toBeNull();
    expect(new Uint8Array(await response.arrayBuffer())).toEqual(new Uint8Array());
    expect(shell.argsOf('http:read_body')).toEqual({ rid: 21, streamChannel: expect.any(Number) });
  });

  it.each([101, 103, 204, 205, 304])('status %i has no body and reads none', async (status) => {
    const shell = shellAnswering(status);
    const response = await shellFetch('https://app.example.org/');

    expect(response.status).toBe(status);
    expect(response.ok).toBe(status >= 200 && status < 300);
    expect(response.body).toBeNull();
    expect(response.url).toBe('https://app.example.org/final');
    expect(shell.commands()).not.toContain('http:read_body');
  });

  it('fails the body stream when reading the body fails', async () => {
    const shell = new FakeBridge({
      'http:prepare': () => 7,
      'http:send': () => sent(200),
      'http:read_body': async (args) => {
        shell.sendOnChannel(args, 65, 0);
        throw 'connection reset by peer';
      },
    });

    const response = await shellFetch('https://app.example.org/');
    await expect(response.text()).rejects.toThrowError(new Error('connection reset by peer'));
  });
});

describe('shellRequest', () => {
  const head = (status: number) => ({ ...sent(status), rid: undefined });
  /** Base64 of the UTF-8 bytes of `text`, as the shell sends a whole body. */
  const base64 = (text: string) => btoa(String.fromCharCode(...new TextEncoder().encode(text)));

  it('sends the request in one call and answers with the whole body the shell sent along', async () => {
    const shell = new FakeBridge({ 'http:fetch': () => ({ ...head(201), body: base64('{"id":"Übung"}') }) });
    const response = await shellRequest('https://app.example.org/api/v1/alarms', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: '{}',
      maxRedirections: 0,
    });

    expect(shell.calls).toEqual([
      {
        command: 'http:fetch',
        args: {
          clientConfig: {
            method: 'POST',
            url: 'https://app.example.org/api/v1/alarms',
            headers: [['Content-Type', 'application/json']],
            data: [0x7b, 0x7d],
            maxRedirections: 0,
          },
        },
      },
    ]);
    expect(response.status).toBe(201);
    expect(response.ok).toBe(true);
    expect(response.url).toBe('https://app.example.org/final');
    expect(response.headers.get('x-trace')).toBe('one, two');
    expect(await response.json()).toEqual({ id: 'Übung' });
  });

  it('reads a body that the shell hands on as a response through the channel', async () => {
    const shell = new FakeBridge({
      'http:fetch': () => ({ ...head(200), rid: 21 }),
      'http:read_body': async (args) => {
        shell.sendOnChannel(args, 65, 0);
        shell.sendOnChannel(args, 1);
        return null;
      },
    });
    const response = await shellRequest('https://app.example.org/api/v1/journal');

    expect(await response.text()).toBe('A');
    expect(shell.commands()).toEqual(['http:fetch', 'http:read_body']);
    expect(shell.argsOf('http:read_body')).toEqual({ rid: 21, streamChannel: expect.any(Number) });
  });

  it('gives a status without a body no body', async () => {
    new FakeBridge({ 'http:fetch': () => ({ ...head(204), body: '' }) });
    const response = await shellRequest('https://app.example.org/api/v1/user-settings', { method: 'PUT' });

    expect(response.status).toBe(204);
    expect(response.body).toBeNull();
  });

  it('goes through prepare and send, which can be stopped, for a request with an abort signal', async () => {
    const shell = shellAnswering(200, [[65, 0], [1]]);
    const response = await shellRequest('https://app.example.org/', { signal: new AbortController().signal });

    expect(await response.text()).toBe('A');
    expect(shell.commands()).toEqual(['http:prepare', 'http:send', 'http:read_body']);
  });

  it('passes on a failure of the shell as an Error with its message', async () => {
    new FakeBridge({ 'http:fetch': () => Promise.reject('the server sent nothing for 30 s (timeout)') });
    await expect(shellRequest('https://app.example.org/')).rejects.toThrowError(
      new Error('the server sent nothing for 30 s (timeout)'),
    );
  });
});
