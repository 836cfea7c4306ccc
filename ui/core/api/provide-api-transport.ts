import { HttpBackend } from '@angular/common/http';
import { EnvironmentProviders, makeEnvironmentProviders } from '@angular/core';

import { ApiBackend } from './api-backend';

/**
 * Sends every request of the HTTP client through `ApiBackend`, in place of the client's
 * default backend. The client itself needs no provider of its own.
 */
export function provideApiTransport(): EnvironmentProviders {
  return makeEnvironmentProviders([{ provide: HttpBackend, useExisting: ApiBackend }]);
}
