import { HttpClient, HttpParams } from '@angular/common/http';
import { inject, Injectable } from '@angular/core';
import { firstValueFrom, Observable } from 'rxjs';

import { apiId } from '../core/api/api-id';
import { getChecked } from '../core/api/checked-answer';
import {
  Alarm,
  EventSeverity,
  eventSeverityListSchema,
  UnitCategoryList,
  unitCategoryListSchema,
  UnitList,
  unitListSchema,
} from './resources';

const jsonHeaders = { 'Content-Type': 'application/json' };
/** A write whose answer is not read: any success status counts, whatever its body. */
const outcomeOnly = { headers: jsonHeaders, responseType: 'text' } as const;

/**
 * What the alarm screens read (units, unit categories, severities) and the two writes that
 * set an alarm off. The writes only report whether the service took the request; the
 * screens decide what the user sees.
 */
@Injectable({ providedIn: 'root' })
export class AlarmApiService {
  private readonly http = inject(HttpClient);

  // Each endpoint names the organisation's key its own way; the spelling is part of the API.
  async getUnits(organizationId: number): Promise<UnitList> {
    const params = new HttpParams({ fromObject: { organization: apiId(organizationId), all: 'true' } });
    return getChecked(this.http, '/api/v1/units', unitListSchema, params);
  }

  async getUnitCategories(organizationId: number): Promise<UnitCategoryList> {
    const params = new HttpParams({ fromObject: { organization_id: apiId(organizationId), all: 'true' } });
    return getChecked(this.http, '/api/v1/unit/categories', unitCategoryListSchema, params);
  }

  async getSeverities(organizationId: number): Promise<EventSeverity[]> {
    const params = new HttpParams({ fromObject: { organizationID: apiId(organizationId) } });
    return getChecked(this.http, '/api/v1/events/severities', eventSeverityListSchema, params);
  }

  /** True when the service accepted the alarm; false on any failure, never an error. */
  createAlarm(alarm: Alarm): Promise<boolean> {
    return accepted(() => this.http.post('/api/v1/alarm', alarm, outcomeOnly));
  }

  /** True when the service accepted the trigger; false on any failure, never an error. */
  triggerTag(tagId: number): Promise<boolean> {
    return accepted(() => this.http.post(`/api/v1/tags/${apiId(tagId)}/trigger`, {}, outcomeOnly));
  }
}

/** Whether the request ended with a success status; its body is not looked at. */
async function accepted(send: () => Observable<unknown>): Promise<boolean> {
  try {
    await firstValueFrom(send());
    return true;
  } catch {
    return false;
  }
}
