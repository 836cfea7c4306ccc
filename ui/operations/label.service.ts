import { HttpClient } from '@angular/common/http';
import { inject, Injectable } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { apiId } from './api-id';
import { LabelList, LabelType } from './resources';

/** The labels (groups of participants) of an organisation. */
@Injectable({ providedIn: 'root' })
export class LabelService {
  private readonly http = inject(HttpClient);

  async getAllLabels(organizationId: number, type: LabelType): Promise<LabelList> {
    return firstValueFrom(
      this.http.get<LabelList>(`/api/v1/labels?organization=${apiId(organizationId)}&type=${labelType(type)}&all=true`),
    );
  }
}

const labelTypes: readonly string[] = Object.values(LabelType);

/** Only the three fixed words travel; the value is written into the query string as it is. */
function labelType(type: LabelType): LabelType {
  if (!labelTypes.includes(type)) throw new TypeError(`Not a label type: ${String(type)}`);
  return type;
}
