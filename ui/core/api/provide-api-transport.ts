import { HttpBackend } from '@angular/common/http';
import { EnvironmentProviders, makeEnvironmentProviders } from '@angular/core';

import { ApiBackend } from './api-backend';

/**
 * Sends every request of the HTTP client through `ApiBackend`. List it after
 * `provideHttpClient(...)`, whose default backend it replaces.
 */
export function provideApiTransport(): EnvironmentProviders {
  return makeEnvironmentProviders([{ provide: HttpBackend, useExisting: ApiBackend }]);
}
