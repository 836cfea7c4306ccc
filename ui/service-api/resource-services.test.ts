import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';

import { CheckedRead, itChecksEveryAnswer } from '../core/api/testing/checked-reads';
import { itTakesEverySuccessAsDone } from '../core/api/testing/outcome-writes';
import { AlarmApiService } from './alarm-api.service';
import { EventService } from './event.service';
import { LabelService } from './label.service';
import { Alarm, Event, LabelType, Unit } from './resources';

interface Services {
  events: EventService;
  alarms: AlarmApiService;
  labels: LabelService;
}

let services: Services;
let http: HttpTestingController;

beforeEach(() => {
  TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting()] });
  services = {
    events: TestBed.inject(EventService),
    alarms: TestBed.inject(AlarmApiService),
    labels: TestBed.inject(LabelService),
  };
  http = TestBed.inject(HttpTestingController);
});

afterEach(() => http.verify());

/** Lets the services' async bodies reach the HTTP client. */
const settle = () => new Promise((resolve) => setTimeout(resolve));

const event: Event = { id: 5, name: 'Großbrand', startDate: '2026-03-01T08:15:00Z' };
const unit: Unit = {
  id: 4,
  name: 'HLF 1',
  categoryID: 2,
  position: { latitude: 52.5, longitude: 13.4 },
  status: { id: 2, name: 'Einsatzbereit', color: '#00aa00' },
  description: '',
  externalID: 'FL-1',
};

/** Each read with the services it is sent through, filled in once they exist. */
interface Read extends Omit<CheckedRead, 'read'> {
  read: (s: Services) => Promise<unknown>;
}

const reads: Read[] = [
  {
    name: 'getOpenEvents',
    read: (s) => s.events.getOpenEvents(12),
    url: '/api/v1/events/open?organization=12',
    // A start the service left out or sent as null still lists the event (it shows "–").
    good: [event, { id: 6, name: 'Sturm', startDate: null }, { id: 7, name: 'Hochwasser' }],
    broken: { events: [event] },
    leftOut: { answer: [{ ...event, id: 8, name: null }, event], readsAs: [event], where: 'name' },
  },
  {
    name: 'getEvents with its defaults',
    read: (s) => s.events.getEvents(12),
    url: '/api/v1/events?organization=12&type=all&filter=open&limit=10&offset=0',
    good: { events: [event], totalEvents: 11 },
    broken: { events: [event], totalEvents: '11' },
    where: 'totalEvents',
    leftOut: { answer: { events: [event, { ...event, id: '6' }], totalEvents: 2 }, readsAs: { events: [event], totalEvents: 2 }, where: 'id' },
  },
  {
    // Without a count or a list: the page is empty and counts 0.
    name: 'getEvents of a later page of closed events',
    read: (s) => s.events.getEvents(12, 'closed', 25, 50),
    url: '/api/v1/events?organization=12&type=all&filter=closed&limit=25&offset=50',
    good: { events: null },
    readsAs: { events: [] },
    broken: { events: 'keine', totalEvents: 50 },
    where: 'events',
  },
  {
    name: 'getEvent',
    read: (s) => s.events.getEvent(5),
    url: '/api/v1/event/5',
    good: event,
    broken: { ...event, id: '5' },
    where: 'id',
  },
  {
    name: 'getUnits',
    read: (s) => s.alarms.getUnits(12),
    url: '/api/v1/units?organization=12&all=true',
    // A unit without a category may leave it out, or send null or 0; position and status may be
    // null; description and external id may be left out or null.
    good: {
      units: [
        unit,
        { ...unit, id: 5, categoryID: null, position: null, status: null, description: null, externalID: null },
        { id: 6, name: 'ELW', position: null, status: null, description: 'Leitung', externalID: '' },
        { ...unit, id: 7, categoryID: 0 },
        { id: 8, name: 'MTW', position: null, status: null },
      ],
    },
    broken: { units: { 4: unit } },
    where: 'units',
    leftOut: {
      answer: { units: [unit, { ...unit, id: 5, position: { latitude: '52.5', longitude: 13.4 } }] },
      readsAs: { units: [unit] },
      where: 'position.latitude',
    },
  },
  {
    name: 'getUnits without a list',
    read: (s) => s.alarms.getUnits(13),
    url: '/api/v1/units?organization=13&all=true',
    good: {},
    readsAs: { units: [] },
    broken: [],
  },
  {
    name: 'getUnitCategories',
    read: (s) => s.alarms.getUnitCategories(12),
    url: '/api/v1/unit/categories?organization_id=12&all=true',
    good: {
      unitCategories: [
        { id: 2, organizationID: 12, name: 'Löschzug', description: '' },
        { id: 3, organizationID: 12, name: 'Führung' },
      ],
    },
    broken: { unitCategories: 'Löschzug' },
    where: 'unitCategories',
    leftOut: {
      answer: { unitCategories: [{ id: 2, organizationID: 12, name: 'Löschzug', description: '' }, { id: 3, name: 'Führung' }] },
      readsAs: { unitCategories: [{ id: 2, organizationID: 12, name: 'Löschzug', description: '' }] },
      where: 'organizationID',
    },
  },
  {
    name: 'getSeverities',
    read: (s) => s.alarms.getSeverities(12),
    url: '/api/v1/events/severities?organizationID=12',
    good: [{ level: 1, name: 'Gering', color: '#ffee00', icon: 'G' }],
    broken: null,
    leftOut: {
      answer: [
        { level: 1.5, name: 'Mittel', color: '#ffaa00', icon: 'M' },
        { level: 1, name: 'Gering', color: '#ffee00', icon: 'G' },
      ],
      readsAs: [{ level: 1, name: 'Gering', color: '#ffee00', icon: 'G' }],
      where: 'level',
    },
  },
  {
    name: 'getAllLabels',
    read: (s) => s.labels.getAllLabels(12, LabelType.ALL),
    url: '/api/v1/labels?organization=12&type=all&all=true',
    // null: the label cannot be paused; an empty list: it can, and nobody has.
    good: {
      labels: [
        { name: 'Atemschutz', color: '#aa0000', assignees: [1, 2], pauseableUsers: null },
        { name: 'Maschinisten', color: '#0000aa', assignees: null, pauseableUsers: [] },
      ],
    },
    broken: { labels: true },
    where: 'labels',
    leftOut: {
      answer: {
        labels: [
          { name: 'Atemschutz', color: '#aa0000', assignees: [1, 'zwei'], pauseableUsers: null },
          { name: 'Maschinisten', color: '#0000aa', assignees: null, pauseableUsers: [] },
        ],
      },
      readsAs: { labels: [{ name: 'Maschinisten', color: '#0000aa', assignees: null, pauseableUsers: [] }] },
      where: 'assignees[1]',
    },
  },
];

describe('resource reads', () => {
  itChecksEveryAnswer(
    reads.map((entry) => ({ ...entry, read: () => entry.read(services) })),
    () => http,
  );

  it.each([
    ['a path segment', (s: Services) => s.events.getEvent('../../admin' as unknown as number)],
    ['a query value of the paged list', (s: Services) => s.events.getEvents(1, 'open', 1.5)],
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

  itTakesEverySuccessAsDone([
    { name: 'createAlarm (template form)', write: (get) => get(AlarmApiService).createAlarm(templateAlarm), done: true },
    { name: 'createAlarm (resources form)', write: (get) => get(AlarmApiService).createAlarm(unitAlarm), done: true },
    { name: 'triggerTag', write: (get) => get(AlarmApiService).triggerTag(8), done: true },
  ]);

  it('triggerTag completes with false for a tag id that is not a number, without a request', async () => {
    expect(await services.alarms.triggerTag(Number.POSITIVE_INFINITY)).toBe(false);
    http.expectNone(() => true);
  });
});

