import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { provideRouter, Router } from '@angular/router';
import { provideTanStackQuery, QueryClient } from '@tanstack/angular-query-experimental';

import { withUnknownFields } from '../api/testing/answer-cases';
import { UnexpectedAnswerError } from '../api/unexpected-answer-error';
import { ServiceAccess } from '../routing/route-data';
import { RbacService, RolesUnavailableError, rolesWaitBoundMs } from './rbac.service';
import { UserRoles } from './user';

const journalAccess: ServiceAccess = { service: 'journal', methods: ['get', 'post', 'put', 'patch', 'delete'] };

/** Roles in 1 like the demo's "tagebuch" and "verwalter" together, one role in 7, and one without endpoints in 9. */
const roles: UserRoles = {
  roles: [
    {
      associatedOrganizationID: 1,
      role_access: [
        { endpoints: ['journal'], methods: ['get', 'post', 'put', 'patch'] },
        { endpoints: ['event', 'unit'], methods: ['get'] },
        { endpoints: ['unit'], methods: ['put'] },
        { endpoints: ['alarm'], methods: ['post'] },
      ],
    },
    { associatedOrganizationID: 7, role_access: [{ endpoints: ['user'], methods: ['post'] }] },
    { associatedOrganizationID: 9, role_access: [{ methods: ['get', 'post'] }] },
    { associatedOrganizationID: 9, role_access: null },
  ],
};

function setUp(record: UserRoles | null): RbacService {
  TestBed.configureTestingModule({
    providers: [
      provideRouter([{ path: '**', children: [] }]),
      provideHttpClient(),
      provideHttpClientTesting(),
      provideTanStackQuery(new QueryClient({ defaultOptions: { queries: { retry: false } } })),
      RbacService,
    ],
  });
  if (record) TestBed.inject(QueryClient).setQueryData(['userRoles', undefined], record);
  return TestBed.inject(RbacService);
}

describe('RbacService access checks', () => {
  it.each<[string, ServiceAccess[], number | null, boolean]>([
    ['all of several accesses', [{ service: 'alarm', methods: ['post'] }, { service: 'event', methods: ['get'] }], 1, true],
    ['one access of several missing', [{ service: 'alarm', methods: ['post'] }, { service: 'unit', methods: ['post'] }], 1, false],
    ['a journal entry missing "delete"', [journalAccess], 1, false],
    ['"post" missing, alternative "put" granted', [{ service: 'unit', methods: ['post'], alternativeMethods: ['put'] }], 1, true],
    ['"post" missing, no alternative', [{ service: 'unit', methods: ['post'] }], 1, false],
    ['"post" missing, empty alternative', [{ service: 'unit', methods: ['post'], alternativeMethods: [] }], 1, false],
    ['an entry with no methods', [{ service: 'unit', methods: [], alternativeMethods: ['put'] }], 1, false],
    ['an empty list', [], 1, false],
    ['no organisation', [{ service: 'alarm', methods: ['post'] }], null, false],
    ['roles of another organisation', [{ service: 'alarm', methods: ['post'] }], 7, false],
    ['the role of that organisation', [{ service: 'user', methods: ['post'] }], 7, true],
    ['an organisation without roles', [{ service: 'user', methods: ['post'] }], 8, false],
    ['access entries without endpoints', [{ service: 'user', methods: ['get'] }], 9, false],
  ])('%s', async (_case, accesses, organizationId, expected) => {
    expect(await setUp(roles).getRequiredAccess(accesses, organizationId)).toBe(expected);
  });

  it.each<[UserRoles, boolean]>([
    [{ roles: null }, false],
    [{ roles: [] }, false],
    [roles, true],
  ])('hasRoleForAuthorization with the record %j: %s', async (record, expected) => {
    expect(await setUp(record).hasRoleForAuthorization('unit', ['get', 'put'], 1)).toBe(expected);
  });

  it('waits for the first role record, then answers from it', async () => {
    vi.useFakeTimers();
    try {
      const rbac = setUp(null);
      let answer: boolean | undefined;
      void rbac.hasRoleForAuthorization('alarm', ['post'], 1).then((allowed) => (answer = allowed));

      await vi.advanceTimersByTimeAsync(1000);
      expect(answer).toBeUndefined();

      TestBed.inject(QueryClient).setQueryData(['userRoles', undefined], roles);
      await vi.advanceTimersByTimeAsync(100);
      expect(answer).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('RbacService without a role record', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('ends the wait after the bound: checks are denied at once until a record arrives', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const rbac = setUp(null);
    const waiting = rbac.hasRoleForAuthorization('alarm', ['post'], 1);
    const guardCheck = rbac.getRequiredAccess([{ service: 'alarm', methods: ['post'] }], 1);
    const outcome = expect(waiting).rejects.toBeInstanceOf(RolesUnavailableError);

    await vi.advanceTimersByTimeAsync(rolesWaitBoundMs - 100);
    expect(rbac.rolesUnavailable()).toBe(false);
    await vi.advanceTimersByTimeAsync(100);
    await outcome;
    expect(await guardCheck).toBe(false);
    expect(rbac.rolesUnavailable()).toBe(true);
    // Later checks do not wait again.
    await expect(rbac.hasRoleForAuthorization('alarm', ['post'], 1)).rejects.toBeInstanceOf(RolesUnavailableError);

    TestBed.inject(QueryClient).setQueryData(['userRoles', undefined], roles);
    await vi.advanceTimersByTimeAsync(0);
    expect(rbac.rolesUnavailable()).toBe(false);
    expect(await rbac.hasRoleForAuthorization('alarm', ['post'], 1)).toBe(true);
  });

  it('after a retry checks wait anew, and the record ends their wait', async () => {
    const rbac = setUp(null);
    const first = expect(rbac.rolesReady()).rejects.toBeInstanceOf(RolesUnavailableError);
    await vi.advanceTimersByTimeAsync(rolesWaitBoundMs);
    await first;
    expect(rbac.rolesUnavailable()).toBe(true);

    void rbac.retry();
    expect(rbac.rolesUnavailable()).toBe(false);
    let answer: boolean | undefined;
    void rbac.hasRoleForAuthorization('alarm', ['post'], 1).then((allowed) => (answer = allowed));
    await vi.advanceTimersByTimeAsync(rolesWaitBoundMs / 2);
    expect(answer).toBeUndefined();
    TestBed.inject(QueryClient).setQueryData(['userRoles', undefined], roles);
    await vi.advanceTimersByTimeAsync(100);
    expect(answer).toBe(true);
  });
});

describe('RbacService role record', () => {
  it('reads the role record again at every navigation, also a skipped one', async () => {
    const rbac = setUp(null);
    const http = TestBed.inject(HttpTestingController);
    TestBed.tick();
    http.expectOne('/api/v1/rbac/user').flush({ roles: [] });
    await vi.waitFor(() => expect(rbac.userRoles()).toEqual({ roles: [] }), { timeout: 4000 });

    const router = TestBed.inject(Router);
    await router.navigateByUrl('/5/alarm');
    http.expectOne('/api/v1/rbac/user').flush(roles);
    await router.navigateByUrl('/5/alarm');
    http.expectOne('/api/v1/rbac/user').flush({ roles: [{ associatedOrganizationID: 5 }] });

    await vi.waitFor(() => expect(rbac.userRoles()).toEqual({ roles: [{ associatedOrganizationID: 5, role_access: [] }] }), {
      timeout: 4000,
    });
  });

  // A role may come without its accesses, as null or left out, and an access entry without
  // its services, also as null; the sandbox's roles carry an id and a name besides. Missing
  // lists read as empty ones.
  const goodRecord: UserRoles = {
    roles: [...roles.roles!, { associatedOrganizationID: 11 }, { associatedOrganizationID: 12, role_access: [{ endpoints: null, methods: ['get'] }] }],
  };
  const goodRead: UserRoles = { roles: goodRecord.roles!.map((role) => ({ ...role, role_access: role.role_access ?? [] })) };

  it.each([
    { case: 'a record as the service sends it', answer: goodRecord as object, read: goodRead },
    { case: 'a record with fields it does not know', answer: withUnknownFields<object>(goodRecord), read: goodRead },
    { case: 'a record without roles', answer: {}, read: { roles: [] } },
    {
      // Left out, they grant nothing; the readable ones still count.
      case: 'a record with a role and an access entry it cannot read',
      answer: {
        roles: [
          { associatedOrganizationID: '1', role_access: null },
          { associatedOrganizationID: 1, role_access: [{ methods: 'get' }, { endpoints: ['unit'], methods: ['get'] }] },
        ],
      },
      read: { roles: [{ associatedOrganizationID: 1, role_access: [{ endpoints: ['unit'], methods: ['get'] }] }] },
    },
  ])('takes $case', async ({ answer, read }) => {
    const rbac = setUp(null);
    TestBed.tick();
    TestBed.inject(HttpTestingController).expectOne('/api/v1/rbac/user').flush(answer);
    await vi.waitFor(() => expect(rbac.userRoles()).toEqual(read), { timeout: 4000 });
  });

  it.each([
    { case: 'roles that are no list', answer: { roles: 'none' }, where: 'roles' },
  ])('turns $case into an error of the role query and keeps no record', async ({ answer, where }) => {
    const rbac = setUp(null);
    TestBed.tick();
    TestBed.inject(HttpTestingController).expectOne('/api/v1/rbac/user').flush(answer);
    const state = () => TestBed.inject(QueryClient).getQueryState(['userRoles', undefined]);
    await vi.waitFor(() => expect(state()?.status).toBe('error'), { timeout: 4000 });

    const error = state()?.error as Error;
    expect(error).toBeInstanceOf(UnexpectedAnswerError);
    expect(error.message.startsWith('Unexpected answer to GET /api/v1/rbac/user: ')).toBe(true);
    expect(error.message).toContain(`→ at ${where}`);
    expect(rbac.userRoles()).toBeNull();
  });
});
