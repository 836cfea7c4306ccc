import { HttpClient } from '@angular/common/http';
import { inject, Injectable } from '@angular/core';

import { apiId } from '../api/api-id';
import { getChecked } from '../api/checked-answer';
import { Organization, organizationListSchema, QuickAction, quickActionListSchema } from './organization';

/**
 * The user's organisations and their quick actions. The signed-in frame chooses among the
 * organisations, so this lives in core beside it; the quick-action screen reads it too.
 */
@Injectable({ providedIn: 'root' })
export class OrganizationService {
  private readonly http = inject(HttpClient);

  getOrganizations(): Promise<Organization[]> {
    return getChecked(this.http, '/api/v1/organizations', organizationListSchema);
  }

  async getQuickActions(organizationId: number): Promise<QuickAction[]> {
    return getChecked(this.http, `/api/v1/organization/${apiId(organizationId)}/quick-actions`, quickActionListSchema);
  }
}
