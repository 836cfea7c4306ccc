import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';

import { CheckedRead, itChecksEveryAnswer } from '../api/testing/checked-reads';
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

const reads: CheckedRead[] = [
  {
    name: 'getOrganizations',
    read: () => organizations.getOrganizations(),
    url: '/api/v1/organizations',
    good: [
      { id: 7, name: 'Feuerwehr' },
      { id: 3, name: 'DRK' },
    ],
    broken: { organizations: [] },
    leftOut: { answer: [{ id: 7 }, { id: 3, name: 'DRK' }], readsAs: [{ id: 3, name: 'DRK' }], where: 'name' },
  },
  {
    name: 'getQuickActions',
    read: () => organizations.getQuickActions(12),
    url: '/api/v1/organization/12/quick-actions',
    // A quick action may come without a group, as null or left out, and of a kind not known here.
    good: [
      quickAction,
      { ...quickAction, id: 4, category: null, resource: 'tag' },
      { ...quickAction, id: 6, resource: 'scenario' },
      { id: 5, name: 'Probealarm', icon: 'bell', color: '#00aa00', one_click: false, resource: 'shared-resource-template', resource_id: 41, organization_id: 12 },
    ],
    broken: { quickActions: [quickAction] },
    leftOut: { answer: [quickAction, { ...quickAction, id: 8, one_click: 'yes' }], readsAs: [quickAction], where: 'one_click' },
  },
  {
    name: 'getQuickActions of an organisation that has none',
    read: () => organizations.getQuickActions(13),
    url: '/api/v1/organization/13/quick-actions',
    good: null,
    readsAs: [],
    broken: 'keine',
  },
];

describe('OrganizationService', () => {
  itChecksEveryAnswer(reads, () => http);

  it('refuses an organisation id that is not a whole number without sending anything', async () => {
    await expect(organizations.getQuickActions(Number.NaN)).rejects.toBeInstanceOf(TypeError);
    http.expectNone(() => true);
  });
});
