import { HttpClient, HttpParams } from '@angular/common/http';
import { inject, Injectable } from '@angular/core';

import { apiId } from '../core/api/api-id';
import { getChecked } from '../core/api/checked-answer';
import { LabelList, labelListSchema, LabelType } from './resources';

/** The labels (groups of participants) of an organisation. */
@Injectable({ providedIn: 'root' })
export class LabelService {
  private readonly http = inject(HttpClient);

  async getAllLabels(organizationId: number, type: LabelType): Promise<LabelList> {
    const params = new HttpParams({
      fromObject: { organization: apiId(organizationId), type: labelType(type), all: 'true' },
    });
    return getChecked(this.http, '/api/v1/labels', labelListSchema, params);
  }
}

const labelTypes: readonly string[] = Object.values(LabelType);

/** Only the three fixed words travel. */
function labelType(type: LabelType): LabelType {
  if (!labelTypes.includes(type)) throw new TypeError(`Not a label type: ${String(type)}`);
  return type;
}
