import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';

import { answerRead, CheckedRead, itChecksEveryAnswer } from '../api/testing/checked-reads';
import { itTakesEverySuccessAsDone } from '../api/testing/outcome-writes';
import { UnexpectedAnswerError } from '../api/unexpected-answer-error';
import { formatDisplayName, User, userSlug } from './user';
import { UserService } from './user.service';

describe('userSlug', () => {
  it.each([
    [null, '?'],
    [{ name: '' }, '?'],
    [{ name: 'eva' }, 'EV'],
    [{ name: 'E' }, 'E'],
    [{ name: 'ömer' }, 'ÖM'],
  ])('%j -> %j', (user, slug) => {
    expect(userSlug(user)).toBe(slug);
  });
});

describe('formatDisplayName', () => {
  it.each([
    [{ name: 'Lena', surname: 'Lorenz', email: 'l@example.org' }, 'Lena Lorenz'],
    [{ name: '', surname: 'Lorenz', email: 'l@example.org' }, ' Lorenz'],
    [{ name: 'Lena', surname: '', email: 'l@example.org' }, 'Lena '],
    [{ name: '', surname: '', email: 'l@example.org' }, 'l@example.org'],
  ])('%j -> %j', (user, shown) => {
    expect(formatDisplayName(user)).toBe(shown);
  });
});

describe('UserService', () => {
  let users: UserService;
  let http: HttpTestingController;

  beforeEach(() => {
    TestBed.configureTestingModule({ providers: [provideRouter([]), provideHttpClient(), provideHttpClientTesting()] });
    users = TestBed.inject(UserService);
    http = TestBed.inject(HttpTestingController);
  });

  it('loads the user, then the settings, and keeps both when the user read fails', async () => {
    const loading = users.loadUser();
    http.expectOne('/api/v1/user').flush({ id: 4, name: 'Lena', surname: 'Lorenz', email: 'l@example.org' });
    (await vi.waitFor(() => http.expectOne('/api/v1/user-settings'))).flush({ defaultOrganizationId: 1, theme: 'x' });
    await loading;

    const failing = users.loadUser();
    http.expectOne('/api/v1/user').flush('down', { status: 503, statusText: 'Unavailable' });
    await expect(failing).rejects.toMatchObject({ status: 503 });
    expect(users.loggedInUser()?.id).toBe(4);
    expect(users.userSettings()).toEqual({ defaultOrganizationId: 1, theme: 'x' });
  });

  it('writes merged settings as JSON and reports the outcome as a flag', async () => {
    const first = users.updateUserSettings({ defaultOrganizationId: 3 });
    const write = http.expectOne('/api/v1/user-settings');
    expect([write.request.method, write.request.headers.get('Content-Type')]).toEqual(['PUT', 'application/json']);
    write.flush(null);
    expect(await first).toBe(true);

    const second = users.updateUserSettings({ theme: 'dark' });
    http.expectOne('/api/v1/user-settings').flush('no', { status: 400, statusText: 'Bad Request' });
    expect(await second).toBe(false);
    expect(users.userSettings()).toEqual({ defaultOrganizationId: 3, theme: 'dark' });
  });

  const lena: User = { id: 4, name: 'Lena', surname: 'Lorenz', email: 'l@example.org', avatarURL: 'https://example.org/l.png' };
  // No picture, no name: both may be so.
  const nobody: User = { id: 5, name: '', surname: '', email: 'n@example.org', availableStatus: 2 };

  const reads: CheckedRead[] = [
    {
      name: 'getMe',
      read: () => users.getMe(),
      url: '/api/v1/user',
      good: lena,
      broken: { ...lena, email: null },
      where: 'email',
    },
    {
      name: 'getUsersInOrganization',
      read: () => users.getUsersInOrganization(12),
      url: '/api/v1/users?organization=12',
      // The service may send null for a user without a picture.
      good: [lena, nobody, { ...nobody, id: 6, avatarURL: null }],
      broken: { users: [lena] },
      leftOut: { answer: [lena, { ...nobody, availableStatus: 'busy' }], readsAs: [lena], where: 'availableStatus' },
    },
    {
      name: 'getSpecificUser',
      read: () => users.getSpecificUser(5, 12),
      url: '/api/v1/user/5?organization=12',
      good: nobody,
      broken: { ...nobody, id: undefined },
      where: 'id',
    },
    {
      name: 'getUserSettings',
      read: () => users.getUserSettings(),
      url: '/api/v1/user-settings',
      good: { defaultOrganizationId: 3 },
      broken: { defaultOrganizationId: '3' },
      keepsUnknownFields: true,
      where: 'defaultOrganizationId',
    },
    {
      // A user who never chose one: null, or no record at all.
      name: 'getUserSettings without a default organisation',
      read: () => users.getUserSettings(),
      url: '/api/v1/user-settings',
      good: { defaultOrganizationId: null, theme: 'dark' },
      broken: [3],
      keepsUnknownFields: true,
    },
    {
      name: 'getUserSettings of a user who has none',
      read: () => users.getUserSettings(),
      url: '/api/v1/user-settings',
      good: null,
      readsAs: {},
      broken: 'keine',
      keepsUnknownFields: true,
    },
  ];

  itChecksEveryAnswer(reads, () => http);

  it('keeps the settings fields it does not know, since the whole record is written back', async () => {
    const answer = { defaultOrganizationId: 3, theme: 'dark', panels: { map: true } };
    const settings = reads.find(({ name }) => name === 'getUserSettings')!;
    expect(await answerRead(http, settings, answer)).toEqual({ value: answer });
    expect(await answerRead(http, settings, {})).toEqual({ value: {} });
  });

  it('fails a sign-in\'s user read on a broken answer and keeps what it had', async () => {
    const loading = users.loadUser();
    http.expectOne('/api/v1/user').flush({ name: 'Lena' });
    await expect(loading).rejects.toBeInstanceOf(UnexpectedAnswerError);
    expect([users.loggedInUser(), users.userSettings()]).toEqual([null, null]);
  });

  // The settings written are not read back: whatever the service answers with success, they are saved.
  itTakesEverySuccessAsDone([
    { name: 'setUserSettings', write: (get) => get(UserService).setUserSettings({ defaultOrganizationId: 3 }), done: true },
  ]);
});
