import { HttpClient } from '@angular/common/http';
import { inject, Injectable } from '@angular/core';
import { firstValueFrom, Observable } from 'rxjs';

import { apiId } from './api-id';
import { Alarm, EventSeverity, UnitCategoryList, UnitList } from './resources';

const jsonHeaders = { 'Content-Type': 'application/json' };

/**
 * What the alarm screens read (units, unit categories, severities) and the two writes that
 * set an alarm off. The writes only report whether the service took the request; the
 * screens decide what the user sees.
 */
@Injectable({ providedIn: 'root' })
export class AlarmApiService {
  private readonly http = inject(HttpClient);

  async getUnits(organizationId: number): Promise<UnitList> {
    return firstValueFrom(this.http.get<UnitList>(`/api/v1/units?organization=${apiId(organizationId)}&all=true`));
  }

  async getUnitCategories(organizationId: number): Promise<UnitCategoryList> {
    return firstValueFrom(
      this.http.get<UnitCategoryList>(`/api/v1/unit/categories?organization_id=${apiId(organizationId)}&all=true`),
    );
  }

  async getSeverities(organizationId: number): Promise<EventSeverity[]> {
    return firstValueFrom(
      this.http.get<EventSeverity[]>(`/api/v1/events/severities?organizationID=${apiId(organizationId)}`),
    );
  }

  /** True when the service accepted the alarm; false on any failure, never an error. */
  createAlarm(alarm: Alarm): Promise<boolean> {
    return accepted(() => this.http.post('/api/v1/alarm', alarm, { headers: jsonHeaders }));
  }

  /** True when the service accepted the trigger; false on any failure, never an error. */
  triggerTag(tagId: number): Promise<boolean> {
    return accepted(() => this.http.post(`/api/v1/tags/${apiId(tagId)}/trigger`, {}, { headers: jsonHeaders }));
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
