import { mergeApplicationConfig } from '@angular/core';
import { bootstrapApplication } from '@angular/platform-browser';

import { AppComponent } from './core/app.component';
import { appConfig } from './core/app.config';
import { provideOrganizationScreens } from './core/routing/screen-entry';
import { organizationScreens } from './screens';

// The program's entry: core's root and configuration, with the screens of the features.
bootstrapApplication(AppComponent, mergeApplicationConfig(appConfig, { providers: [provideOrganizationScreens(organizationScreens)] })).catch(
  (error: unknown) => console.error('Failed to start the user interface:', error),
);
