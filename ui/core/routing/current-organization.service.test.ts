import { Location } from '@angular/common';
import { provideLocationMocks } from '@angular/common/testing';
import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter, Router } from '@angular/router';

import { CurrentOrganizationService } from './current-organization.service';

@Component({ template: '' })
class ScreenStub {}

function setUp() {
  TestBed.configureTestingModule({
    providers: [provideRouter([{ path: ':orgID/:screen', component: ScreenStub }]), provideLocationMocks()],
  });
  return {
    router: TestBed.inject(Router),
    location: TestBed.inject(Location),
    organizations: TestBed.inject(CurrentOrganizationService),
  };
}

describe('the organisation in the address', () => {
  it.each([
    // The frame filled in the organisation: Back skips the address that would choose again.
    { from: '/0/dashboard', to: '/3/dashboard', back: '/5/alarm' },
    // The user changed it: Back returns to the one before.
    { from: '/7/journal', to: '/3/journal', back: '/7/journal' },
  ])('going from $from to $to, Back leads to $back', async ({ from, to, back }) => {
    const { router, location, organizations } = setUp();
    // Listens to the history, as the program's start does.
    router.initialNavigation();
    await router.navigateByUrl('/5/alarm');
    await router.navigateByUrl(from);

    expect(await organizations.openInAddress(3)).toBe(true);
    expect(location.path()).toBe(to);

    location.back();
    await vi.waitFor(() => expect(router.url).toBe(back));
  });
});
