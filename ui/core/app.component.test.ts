import { provideHttpClientTesting, HttpTestingController } from '@angular/common/http/testing';
import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { MatIcon, MatIconRegistry } from '@angular/material/icon';
import { MatSnackBar } from '@angular/material/snack-bar';
import { Router } from '@angular/router';
import { firstValueFrom } from 'rxjs';

import { AppComponent } from './app.component';
import { appConfig } from './app.config';
import { provideControlDefaults } from './control-defaults';
import { AuthService } from './auth/auth.service';
import { PLATFORM } from './shell/platform';
import { FakePlatform } from './shell/testing/fake-platform';
import { FakeSettingsStore } from './shell/testing/fake-settings-store';
import { UpdateNotifierService } from './update/update-notifier.service';

const readyFlag = () => document.documentElement.getAttribute('data-app-ready');

// The program's start, with the controls' defaults that its pages bring.
beforeEach(() =>
  TestBed.configureTestingModule({
    providers: [...appConfig.providers, provideControlDefaults(), provideHttpClientTesting()],
  }),
);
afterEach(() => document.documentElement.removeAttribute('data-app-ready'));

/** A page of its own, so that these tests do not depend on the route table's guards. */
@Component({ selector: 'app-test-page', imports: [MatIcon], template: '<mat-icon>home</mat-icon> Test page' })
class TestPageComponent {}

describe('AppComponent', () => {
  it.each(['/', '/12/alarm', '/callback?code=a&state=b'])(
    'shows the page at %s and reports ready only once it is drawn',
    async (address) => {
      const fixture = TestBed.createComponent(AppComponent);
      const router = TestBed.inject(Router);
      router.resetConfig([{ path: '**', component: TestPageComponent }]);
      await fixture.whenStable();
      expect(readyFlag()).toBeNull();

      await router.navigateByUrl(address);
      await fixture.whenStable();

      const page: HTMLElement = fixture.nativeElement;
      expect(page.querySelector('app-test-page')?.textContent).toContain('Test page');
      expect(page.querySelector('mat-icon')?.classList).toContain('material-symbols-outlined-variable');
      expect(readyFlag()).toBe('true');
    },
  );

  it('has the brand mark as the icon "tw"', async () => {
    TestBed.createComponent(AppComponent);
    const icon = firstValueFrom(TestBed.inject(MatIconRegistry).getNamedSvgIcon('tw'));

    TestBed.inject(HttpTestingController)
      .expectOne('assets/mark.svg')
      .flush('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1"><rect id="mark"/></svg>');

    expect((await icon).querySelector('#mark')).not.toBeNull();
  });
});

describe('AppComponent starting the sign-in client', () => {
  afterEach(() => vi.restoreAllMocks());

  it('uses the page origin in a browser', async () => {
    const init = vi.spyOn(TestBed.inject(AuthService), 'init').mockResolvedValue();
    TestBed.createComponent(AppComponent);
    await vi.waitFor(() => expect(init).toHaveBeenCalledWith(location.origin));
  });
});

describe('AppComponent inside the desktop program', () => {
  afterEach(() => vi.restoreAllMocks());

  /** The program's platform, in place of the one the configuration chooses. */
  function inTheProgram(platform = new FakePlatform()): FakePlatform {
    TestBed.overrideProvider(PLATFORM, { useValue: platform });
    return platform;
  }

  it('follows deep links for the life of the page', async () => {
    const platform = inTheProgram();

    const fixture = TestBed.createComponent(AppComponent);
    await fixture.whenStable();

    await vi.waitFor(() => expect(platform.subscriptions.deepLinks).toBe(1));
  });

  it('starts the update notifier', () => {
    inTheProgram();
    const init = vi.spyOn(TestBed.inject(UpdateNotifierService), 'init');

    TestBed.createComponent(AppComponent);

    expect(init).toHaveBeenCalledTimes(1);
  });

  it('starts the sign-in client with the stored service address', async () => {
    inTheProgram(new FakePlatform({ store: new FakeSettingsStore({ baseURL: 'https://app-test.localhost' }) }));
    const init = vi.spyOn(TestBed.inject(AuthService), 'init').mockResolvedValue();

    TestBed.createComponent(AppComponent);
    await vi.waitFor(() => expect(init).toHaveBeenCalledWith('https://app-test.localhost'));
  });

  it('reports a failed subscription on the console and in a snackbar', async () => {
    const failure = new Error('bridge down');
    inTheProgram().subscriptionFailure = failure;
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const open = vi.spyOn(TestBed.inject(MatSnackBar), 'open');

    const fixture = TestBed.createComponent(AppComponent);
    await fixture.whenStable();
    await vi.waitFor(() => expect(open).toHaveBeenCalled());

    expect(consoleError).toHaveBeenCalledWith('Error setting up URL handler:', failure);
    expect(open).toHaveBeenCalledWith('Fehler beim Einrichten der URL-Verarbeitung.', 'OK', { duration: 5000 });
  });
});
