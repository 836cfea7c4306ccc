import { provideHttpClientTesting, HttpTestingController } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { MatIconRegistry } from '@angular/material/icon';
import { Router } from '@angular/router';
import { firstValueFrom } from 'rxjs';

import { AppComponent } from './app.component';
import { appConfig } from './app.config';

const readyFlag = () => document.documentElement.getAttribute('data-app-ready');

beforeEach(() =>
  TestBed.configureTestingModule({ providers: [...appConfig.providers, provideHttpClientTesting()] }),
);
afterEach(() => document.documentElement.removeAttribute('data-app-ready'));

describe('AppComponent', () => {
  it.each(['/', '/12/alarm', '/callback?code=a&state=b'])(
    'shows the start page at %s and reports ready only once it is drawn',
    async (address) => {
      const fixture = TestBed.createComponent(AppComponent);
      await fixture.whenStable();
      expect(readyFlag()).toBeNull();

      await TestBed.inject(Router).navigateByUrl(address);
      await fixture.whenStable();

      const page: HTMLElement = fixture.nativeElement;
      expect(page.querySelector('app-start')?.textContent).toContain('Tarnwell Orvane');
      expect(page.querySelector('mat-icon')?.classList).toContain('material-symbols-outlined-variable');
      expect(readyFlag()).toBe('true');
    },
  );

  it('registers the brand mark as the icon "tw"', async () => {
    TestBed.createComponent(AppComponent);
    const icon = firstValueFrom(TestBed.inject(MatIconRegistry).getNamedSvgIcon('tw'));

    TestBed.inject(HttpTestingController)
      .expectOne('assets/logo.svg')
      .flush('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1"><rect id="mark"/></svg>');

    expect((await icon).querySelector('#mark')).not.toBeNull();
  });
});
