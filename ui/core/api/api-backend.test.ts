import { HttpClient, HttpErrorResponse, HttpHeaders, HttpParams, provideHttpClient } from '@angular/common/http';
import { TestBed } from '@angular/core/testing';
import { firstValueFrom } from 'rxjs';

import { PLATFORM } from '../shell/platform';
import { FakePlatform } from '../shell/testing/fake-platform';
import { StorageService } from '../storage/storage.service';
import { ACCESS_TOKEN_SOURCE } from './access-token';
import { deriveApiBaseUrl } from './api-base-url';
import { provideApiTransport } from './provide-api-transport';

describe('deriveApiBaseUrl', () => {
  it.each([
    ['localhost', ''],
    ['orvane.localhost', ''],
    ['orvane.example.org', 'https://app.example.org'],
    ['web.example.org', 'https://app.example.org'],
    ['orvane-staging.example.org', 'https://app-staging.example.org'],
    ['orvane-a-b.example.org', 'https://app-a.example.org'],
  ])('%s -> %j', (hostname, expected) => {
    expect(deriveApiBaseUrl(hostname)).toBe(expected);
  });
});

interface SentRequest {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
}

/** The page's fetch for one test: records what was sent and answers with `answer`. */
function stubFetch(answer: () => Response): SentRequest[] {
  const sent: SentRequest[] = [];
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    sent.push({ url, method: init.method!, headers: init.headers as Record<string, string>, body: init.body });
    return answer();
  });
  return sent;
}

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { 'content-type': 'application/json; charset=utf-8' } });

let token: string | null;

function http(): HttpClient {
  TestBed.configureTestingModule({
    providers: [
      provideHttpClient(),
      provideApiTransport(),
      { provide: ACCESS_TOKEN_SOURCE, useValue: { getAccessToken: async () => token } },
    ],
  });
  return TestBed.inject(HttpClient);
}

beforeEach(() => {
  token = 'token-1';
});

afterEach(() => vi.unstubAllGlobals());

describe('ApiBackend in a browser on localhost', () => {
  it.each([
    ['/api/v1/user', true],
    ['/apix/other', true],
    ['https://sso.example.org/.well-known/openid-configuration', false],
    ['https://sso.example.org/api/v1/user', false],
  ])('%s carries the bearer token: %s', async (url, withToken) => {
    const sent = stubFetch(() => json({ ok: true }));
    const body = await firstValueFrom(http().get(url, { headers: { Authorization: 'Bearer stale' } }));

    expect(body).toEqual({ ok: true });
    expect(sent[0].url).toBe(url);
    expect(sent[0].headers['Authorization']).toBe(withToken ? 'Bearer token-1' : 'Bearer stale');
  });

  it('sends the token endpoint its form body without a token', async () => {
    const sent = stubFetch(() => json({ access_token: 'new' }));
    const form = new HttpParams().set('grant_type', 'refresh_token').set('refresh_token', 'r t');
    const headers = new HttpHeaders().set('Content-Type', 'application/x-www-form-urlencoded');

    await firstValueFrom(http().post('https://sso.example.org/connect/token', form, { headers }));

    expect(sent[0].headers).toEqual({ 'Content-Type': 'application/x-www-form-urlencoded' });
    expect(sent[0].body).toBe('grant_type=refresh_token&refresh_token=r%20t');
  });

  it('sends an API request without a token when none is available', async () => {
    token = null;
    const sent = stubFetch(() => json([]));
    await firstValueFrom(http().get('/api/v1/users'));
    expect(Object.keys(sent[0].headers)).not.toContain('Authorization');
  });

  it('sends a record as JSON only under the JSON content type', async () => {
    const sent = stubFetch(() => new Response(null, { status: 204 }));
    const client = http();
    const record = { defaultOrganizationId: 3 };

    await firstValueFrom(client.put('/api/v1/user-settings', record, { headers: { 'Content-Type': 'application/json' } }));
    await firstValueFrom(client.put('/api/v1/user-settings', record));

    expect(sent.map(({ body }) => body)).toEqual(['{"defaultOrganizationId":3}', '[object Object]']);
  });

  it('sends the first value of each header', async () => {
    const sent = stubFetch(() => json({}));
    await firstValueFrom(http().get('/api/v1/user', { headers: { 'X-Trace': ['one', 'two'] } }));
    expect(sent[0].headers['X-Trace']).toBe('one');
  });

  it('hands on the body of a 204 answer as ""', async () => {
    stubFetch(() => new Response(null, { status: 204, statusText: 'No Content' }));
    const response = await firstValueFrom(http().delete('/api/v1/journal/journals/4/lock', { observe: 'response' }));
    expect([response.status, response.body]).toEqual([204, '']);
  });

  it('fails an answer outside 2xx with the error record of the caller\'s URL', async () => {
    const page = '<html><body>Bad Gateway</body></html>';
    stubFetch(() => new Response(page, { status: 502, statusText: 'Bad Gateway', headers: { 'content-type': 'text/html' } }));

    const error = await firstValueFrom(http().get('/api/v1/users', { params: { organization: 5 } })).catch((e) => e);

    expect(error).toBeInstanceOf(HttpErrorResponse);
    expect(error).toMatchObject({ status: 502, statusText: 'Bad Gateway', url: '/api/v1/users', error: page });
  });

  it('hands a JSON error body on as a record, and fails a 2xx answer whose JSON does not parse', async () => {
    stubFetch(() => json({ status: 403, error: 'Forbidden' }, 403));
    const denied = await firstValueFrom(http().get('/api/v1/units?organization=5')).catch((e) => e);
    expect((denied as HttpErrorResponse).error).toEqual({ status: 403, error: 'Forbidden' });

    vi.unstubAllGlobals();
    stubFetch(() => new Response('', { status: 200, headers: { 'content-type': 'application/json' } }));
    const broken = await firstValueFrom(TestBed.inject(HttpClient).get('/api/v1/user')).catch((e) => e);
    expect(broken).toBeInstanceOf(SyntaxError);
  });
});

describe('ApiBackend and a success whose body is no JSON record', () => {
  const announcedJson = (body: string | null, status: number) =>
    new Response(body, { status, headers: { 'content-type': 'application/json' } });

  it.each([
    { answer: '201 without a body', respond: () => announcedJson('', 201), text: '' },
    { answer: '204 without a body', respond: () => announcedJson(null, 204), text: '' },
    { answer: '200 with text', respond: () => announcedJson('OK', 200), text: 'OK' },
  ])('on a $answer, a caller that reads no record gets the text, and a read fails', async ({ respond, text }) => {
    stubFetch(respond);
    const client = http();

    expect(await firstValueFrom(client.post('/api/v1/alarm', {}, { responseType: 'text' }))).toBe(text);
    expect(await firstValueFrom(client.get('/api/v1/user')).catch((e) => e)).toBeInstanceOf(SyntaxError);
  });

  it('still fails a text request on an error status, with the JSON error body as a record', async () => {
    stubFetch(() => json({ status: 409, error: 'conflict' }, 409));
    const error = await firstValueFrom(http().put('/api/v1/journal/journals/4/lock', {}, { responseType: 'text' })).catch((e) => e);
    expect(error).toBeInstanceOf(HttpErrorResponse);
    expect(error).toMatchObject({ status: 409, error: { status: 409, error: 'conflict' } });
  });
});

describe('ApiBackend in the desktop program', () => {
  it('sends through the platform to the address stored at the moment of each request', async () => {
    const platform = new FakePlatform({ answer: () => new Response('ok', { headers: { 'content-type': 'text/plain' } }) });
    let address = 'https://app-one.example.org';
    TestBed.overrideProvider(StorageService, { useValue: { getBaseUrl: async () => address } });
    TestBed.overrideProvider(PLATFORM, { useValue: platform });
    const client = http();

    expect(await firstValueFrom(client.get('/api/v1/user', { responseType: 'text' }))).toBe('ok');
    address = 'https://app-two.example.org';
    await firstValueFrom(client.get('assets/logo.svg', { responseType: 'text' }));
    await firstValueFrom(client.get('/api/v1/user', { responseType: 'text' }));

    expect(platform.requests.map(({ url }) => url)).toEqual([
      'https://app-one.example.org/api/v1/user',
      'assets/logo.svg',
      'https://app-two.example.org/api/v1/user',
    ]);
    expect(platform.requests.map(({ init }) => (init.headers as Record<string, string>)['Authorization'])).toEqual([
      'Bearer token-1',
      undefined,
      'Bearer token-1',
    ]);
  });
});
