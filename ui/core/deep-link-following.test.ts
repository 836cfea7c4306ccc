import { Location } from '@angular/common';
import { Component, inject } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter, Router } from '@angular/router';
import { RouterTestingHarness } from '@angular/router/testing';

import { routes } from './app.routes';
import { provideDeepLinkFollowing } from './deep-link-following';
import { renewedOnEveryVisit } from './routing/renewed-routes';
import { PLATFORM } from './shell/platform';
import { FakePlatform } from './shell/testing/fake-platform';

/** Every page created, with the address (path and query) the page could read as it started. */
let created: { page: string; address: string }[];

@Component({ selector: 'app-answer-page', template: '' })
class AnswerPage {
  constructor() {
    created.push({ page: 'answer', address: inject(Location).path() });
  }
}

@Component({ selector: 'app-screen-page', template: '' })
class ScreenPage {
  constructor() {
    created.push({ page: 'screen', address: inject(Location).path() });
  }
}

@Component({ selector: 'app-start-page', template: '' })
class StartPage {}

let platform: FakePlatform;

async function start(): Promise<{ router: Router; harness: RouterTestingHarness }> {
  created = [];
  platform = new FakePlatform();
  TestBed.configureTestingModule({
    providers: [
      provideRouter([
        { path: 'callback', data: renewedOnEveryVisit, component: AnswerPage },
        { path: 'logout', data: renewedOnEveryVisit, component: AnswerPage },
        { path: '', pathMatch: 'full', component: StartPage },
        { path: '**', component: ScreenPage },
      ]),
      provideDeepLinkFollowing(),
      { provide: PLATFORM, useFactory: () => platform },
    ],
  });
  const harness = await RouterTestingHarness.create();
  await harness.navigateByUrl('/');
  await vi.waitFor(() => expect(platform.subscriptions.deepLinks).toBe(1));
  return { router: TestBed.inject(Router), harness };
}

/** Hands the link over as the program does and waits until the router shows `address`. */
async function follow(router: Router, link: string, address: string): Promise<void> {
  platform.handOverLink(link);
  await vi.waitFor(() => expect(router.url).toBe(address));
}

afterEach(() => vi.restoreAllMocks());

describe('following a link of the program inside the running page', () => {
  it.each([
    // [case, link, page, address the page starts at]
    ['the sign-in answer reaches the callback page with its query', 'tarnwell-orvane://callback?code=a1&state=b2', 'answer', '/callback?code=a1&state=b2'],
    ['the sign-out answer reaches the logout page with its state', 'tarnwell-orvane://logout?state=s1', 'answer', '/logout?state=s1'],
    ['a screen of an organisation', 'tarnwell-orvane://12/alarm', 'screen', '/12/alarm'],
    ['a path that pretends another host stays a path of the page', 'tarnwell-orvane:///evil.example/steal', 'screen', '/evil.example/steal'],
  ])('%s', async (_, link, page, address) => {
    const { router } = await start();
    created = [];
    await follow(router, link, address);
    expect(created).toEqual([{ page, address }]);
  });

  it('renews the answer pages on every link, also for the address already shown, and keeps other screens', async () => {
    const { router } = await start();
    created = [];
    await follow(router, 'tarnwell-orvane://callback?code=a1&state=b2', '/callback?code=a1&state=b2');
    // The sign-in client takes the answer out of the address; the same link again must still reach a new page.
    TestBed.inject(Location).replaceState('/callback');
    platform.handOverLink('tarnwell-orvane://callback?code=a1&state=b2');
    await vi.waitFor(() => expect(created).toHaveLength(2));
    await follow(router, 'tarnwell-orvane://callback?code=c3&state=d4', '/callback?code=c3&state=d4');
    expect(created.map(({ address }) => address)).toEqual([
      '/callback?code=a1&state=b2',
      '/callback?code=a1&state=b2',
      '/callback?code=c3&state=d4',
    ]);

    created = [];
    await follow(router, 'tarnwell-orvane://12/alarm', '/12/alarm');
    await follow(router, 'tarnwell-orvane://12/alarm?n=2', '/12/alarm?n=2');
    expect(created).toEqual([{ page: 'screen', address: '/12/alarm' }]);
  });

  it('leaves a link to a document load while the router has not started', async () => {
    created = [];
    platform = new FakePlatform();
    TestBed.configureTestingModule({
      providers: [provideRouter([{ path: '**', component: ScreenPage }]), provideDeepLinkFollowing(), { provide: PLATFORM, useFactory: () => platform }],
    });
    const navigate = vi.spyOn(TestBed.inject(Router), 'navigateByUrl');
    await vi.waitFor(() => expect(platform.subscriptions.deepLinks).toBe(1));
    // jsdom cannot load a document and says so on the console.
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    platform.handOverLink('tarnwell-orvane://12/alarm');
    expect(navigate).not.toHaveBeenCalled();
  });

  it.each(['callback', 'logout'])('the program renews its %s page on every visit', (path) => {
    expect(routes.find((route) => route.path === path)?.data).toEqual(renewedOnEveryVisit);
  });
});
