import { HttpErrorResponse, provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';

import { withUnknownFields } from '../api/testing/answer-cases';
import { UnexpectedAnswerError } from '../api/unexpected-answer-error';
import { QuickAction } from './organization';
import { OrganizationService } from './organization.service';

let organizations: OrganizationService;
let http: HttpTestingController;

beforeEach(() => {
  TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting()] });
  organizations = TestBed.inject(OrganizationService);
  http = TestBed.inject(HttpTestingController);
});

afterEach(() => http.verify());

const quickAction: QuickAction = {
  id: 3,
  name: 'Vollalarm',
  icon: 'campaign',
  color: '#cc0000',
  category: 'default',
  one_click: true,
  resource: 'resource-template',
  resource_id: 40,
  organization_id: 12,
};

const reads = [
  {
    name: 'getOrganizations',
    read: () => organizations.getOrganizations(),
    url: '/api/v1/organizations',
    good: [
      { id: 7, name: 'Feuerwehr' },
      { id: 3, name: 'DRK' },
    ],
    broken: [{ id: 7 }],
    where: '[0].name',
  },
  {
    name: 'getQuickActions',
    read: () => organizations.getQuickActions(12),
    url: '/api/v1/organization/12/quick-actions',
    // A quick action may come without a group, as null or left out.
    good: [
      quickAction,
      { ...quickAction, id: 4, category: null, resource: 'tag' },
      { id: 5, name: 'Probealarm', icon: 'bell', color: '#00aa00', one_click: false, resource: 'shared-resource-template', resource_id: 41, organization_id: 12 },
    ],
    broken: [quickAction, { ...quickAction, one_click: 'yes' }],
    where: '[1].one_click',
  },
];

/** Sends the read, answers it with `body` and hands back how it ended. */
async function answered(read: (typeof reads)[number], body: object): Promise<{ value?: unknown; error?: unknown }> {
  const answer = read.read();
  await new Promise((resolve) => setTimeout(resolve));
  const request = http.expectOne(read.url);
  expect(request.request.method).toBe('GET');
  request.flush(body);
  return answer.then(
    (value) => ({ value }),
    (error: unknown) => ({ error }),
  );
}

describe('OrganizationService', () => {
  it.each(reads)('$name sends GET $url and hands back the checked answer', async (read) => {
    expect(await answered(read, read.good)).toEqual({ value: read.good });
  });

  it.each(reads)('$name ignores fields it does not know', async (read) => {
    expect(await answered(read, withUnknownFields(read.good))).toEqual({ value: read.good });
  });

  it.each(reads)('$name fails with an error naming the request and the field of a broken answer', async (read) => {
    const { error } = await answered(read, read.broken);
    expect(error).toBeInstanceOf(UnexpectedAnswerError);
    expect((error as Error).message.startsWith(`Unexpected answer to GET ${read.url}: `)).toBe(true);
    expect((error as Error).message).toContain(`→ at ${read.where}`);
  });

  it.each(reads)('$name fails with the transport error', async (read) => {
    const failing = read.read();
    await new Promise((resolve) => setTimeout(resolve));
    http.expectOne(read.url).flush('down', { status: 503, statusText: 'Unavailable' });
    await expect(failing).rejects.toBeInstanceOf(HttpErrorResponse);
  });

  it('refuses an organisation id that is not a whole number without sending anything', async () => {
    await expect(organizations.getQuickActions(Number.NaN)).rejects.toBeInstanceOf(TypeError);
    http.expectNone(() => true);
  });
});
