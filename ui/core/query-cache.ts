import { EnvironmentProviders, makeEnvironmentProviders } from '@angular/core';
import { provideTanStackQuery, QueryClient } from '@tanstack/angular-query-experimental';
import { withDevtools } from '@tanstack/angular-query-experimental/devtools';

import { isDevelopmentBuild } from './build-settings';
import { provideQueryWindowFocus } from './shell/query-window-focus';

/** The one query cache of the user interface. Stale time stays at the default of 0. */
export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        retry: 3,
        refetchOnWindowFocus: 'always',
      },
    },
  });
}

/**
 * The query cache, for the signed-in routes that read through it; nothing before the first
 * signed-in page needs it. The program's window focus reaches every query, as a browser's does.
 */
export function provideQueryCache(): EnvironmentProviders {
  return makeEnvironmentProviders([
    provideTanStackQuery(
      createQueryClient(),
      withDevtools(() => ({ loadDevtools: isDevelopmentBuild, buttonPosition: 'bottom-left' })),
    ),
    provideQueryWindowFocus(),
  ]);
}
