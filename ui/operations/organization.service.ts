import { HttpClient } from '@angular/common/http';
import { inject, Injectable } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { apiId } from './api-id';
import { Organization, QuickAction } from './resources';

/** The user's organisations and their quick actions. */
@Injectable({ providedIn: 'root' })
export class OrganizationService {
  private readonly http = inject(HttpClient);

  getOrganizations(): Promise<Organization[]> {
    return firstValueFrom(this.http.get<Organization[]>('/api/v1/organizations'));
  }

  async getQuickActions(organizationId: number): Promise<QuickAction[]> {
    return firstValueFrom(this.http.get<QuickAction[]>(`/api/v1/organization/${apiId(organizationId)}/quick-actions`));
  }
}
