import { HttpErrorResponse, provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';

import { AlarmApiService } from './alarm-api.service';
import { EventService } from './event.service';
import { LabelService } from './label.service';
import { OrganizationService } from './organization.service';
import { Alarm, LabelType } from './resources';

interface Services {
  organizations: OrganizationService;
  events: EventService;
  alarms: AlarmApiService;
  labels: LabelService;
}

let services: Services;
let http: HttpTestingController;

beforeEach(() => {
  TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting()] });
  services = {
    organizations: TestBed.inject(OrganizationService),
    events: TestBed.inject(EventService),
    alarms: TestBed.inject(AlarmApiService),
    labels: TestBed.inject(LabelService),
  };
  http = TestBed.inject(HttpTestingController);
});

afterEach(() => http.verify());

/** Lets the services' async bodies reach the HTTP client. */
const settle = () => new Promise((resolve) => setTimeout(resolve));

const reads: [string, (s: Services) => Promise<unknown>, string][] = [
  ['getOrganizations', (s) => s.organizations.getOrganizations(), '/api/v1/organizations'],
  ['getQuickActions', (s) => s.organizations.getQuickActions(12), '/api/v1/organization/12/quick-actions'],
  ['getOpenEvents', (s) => s.events.getOpenEvents(12), '/api/v1/events/open?organization=12'],
  [
    'getEvents with its defaults',
    (s) => s.events.getEvents(12),
    '/api/v1/events?organization=12&type=all&filter=open&limit=10&offset=0',
  ],
  [
    'getEvents of a later page of closed events',
    (s) => s.events.getEvents(12, 'closed', 25, 50),
    '/api/v1/events?organization=12&type=all&filter=closed&limit=25&offset=50',
  ],
  ['getEvent', (s) => s.events.getEvent(5), '/api/v1/event/5'],
  ['getUnits', (s) => s.alarms.getUnits(12), '/api/v1/units?organization=12&all=true'],
  ['getUnitCategories', (s) => s.alarms.getUnitCategories(12), '/api/v1/unit/categories?organization_id=12&all=true'],
  ['getSeverities', (s) => s.alarms.getSeverities(12), '/api/v1/events/severities?organizationID=12'],
  ['getAllLabels', (s) => s.labels.getAllLabels(12, LabelType.ALL), '/api/v1/labels?organization=12&type=all&all=true'],
];

describe('resource reads', () => {
  it.each(reads)('%s sends GET %s and hands back the decoded answer', async (_name, read, url) => {
    const answer = read(services);
    await settle();
    const request = http.expectOne((candidate) => candidate.urlWithParams === url);
    expect(request.request.method).toBe('GET');
    request.flush({ from: url });
    expect(await answer).toEqual({ from: url });
  });

  it.each(reads)('%s fails with the transport error', async (_name, read, url) => {
    const answer = read(services);
    await settle();
    http.expectOne((candidate) => candidate.urlWithParams === url).flush('down', { status: 503, statusText: 'Unavailable' });
    const error = await answer.then(
      () => null,
      (failure: unknown) => failure,
    );
    expect(error).toBeInstanceOf(HttpErrorResponse);
    expect(error).toMatchObject({ status: 503 });
  });

  it.each([
    ['a path segment', (s: Services) => s.events.getEvent('../../admin' as unknown as number)],
    ['a query value', (s: Services) => s.alarms.getUnits(Number.NaN)],
    ['the event filter', (s: Services) => s.events.getEvents(1, 'open&type=x' as 'open')],
    ['the label type', (s: Services) => s.labels.getAllLabels(1, 'all&organization=2' as LabelType)],
  ])('refuses a value that is not its fixed kind in %s without sending anything', async (_where, read) => {
    await expect(read(services)).rejects.toBeInstanceOf(TypeError);
    await settle();
    http.expectNone(() => true);
  });
});

describe('alarm writes', () => {
  const templateAlarm: Alarm = { alarmResourceTemplateID: 3, organizationID: 12 };
  const unitAlarm: Alarm = {
    alarmResources: { allUsers: false, labels: [], scenarios: [], unitExternalIDs: [], users: [], units: [4, 2] },
    message: 'Brand',
    organizationID: 12,
    eventName: 'Großbrand',
    eventSeverityLevel: 2,
  };

  it.each([
    ['createAlarm (template form)', (s: Services) => s.alarms.createAlarm(templateAlarm), '/api/v1/alarm', templateAlarm],
    ['createAlarm (resources form)', (s: Services) => s.alarms.createAlarm(unitAlarm), '/api/v1/alarm', unitAlarm],
    ['triggerTag', (s: Services) => s.alarms.triggerTag(8), '/api/v1/tags/8/trigger', {}],
  ])('%s posts its JSON body to %s', async (_name, write, url, body) => {
    const outcome = write(services);
    await settle();
    const request = http.expectOne(url);
    expect(request.request.method).toBe('POST');
    expect(request.request.headers.get('Content-Type')).toBe('application/json');
    expect(request.request.body).toEqual(body);
    request.flush(null, { status: 201, statusText: 'Created' });
    expect(await outcome).toBe(true);
  });

  type Failure = (request: ReturnType<HttpTestingController['expectOne']>) => void;
  const failures: [string, Failure][] = [
    ['an error status', (request) => request.flush({ error: 'no' }, { status: 400, statusText: 'Bad Request' })],
    ['a server error', (request) => request.flush('down', { status: 500, statusText: 'Server Error' })],
    ['no answer at all', (request) => request.error(new ProgressEvent('error'))],
  ];

  it.each(failures)('createAlarm and triggerTag complete with false on %s', async (_case, fail) => {
    const alarm = services.alarms.createAlarm(templateAlarm);
    const tag = services.alarms.triggerTag(8);
    await settle();
    fail(http.expectOne('/api/v1/alarm'));
    fail(http.expectOne('/api/v1/tags/8/trigger'));
    expect([await alarm, await tag]).toEqual([false, false]);
  });

  it('triggerTag completes with false for a tag id that is not a number, without a request', async () => {
    expect(await services.alarms.triggerTag(Number.POSITIVE_INFINITY)).toBe(false);
    http.expectNone(() => true);
  });
});
