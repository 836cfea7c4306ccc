import { EnvironmentProviders, makeEnvironmentProviders } from '@angular/core';
import { provideMomentDateAdapter } from '@angular/material-moment-adapter';
import { MatPaginatorIntl } from '@angular/material/paginator';

import { DATE_FORMATS } from './date-formats';
import { GermanPaginatorIntl } from './paginator-intl';

/**
 * Dates as "DD.MM.YYYY" in local time and German paginators: for the screens, which load the
 * date adapter (with moment) and the paginator only when they are first shown.
 */
export function provideScreenFormats(): EnvironmentProviders {
  return makeEnvironmentProviders([
    provideMomentDateAdapter(DATE_FORMATS, { strict: true, useUtc: false }),
    { provide: MatPaginatorIntl, useClass: GermanPaginatorIntl },
  ]);
}
