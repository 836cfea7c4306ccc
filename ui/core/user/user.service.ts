import { HttpClient, HttpParams } from '@angular/common/http';
import { computed, inject, Injectable, signal } from '@angular/core';
import { Router } from '@angular/router';
import { firstValueFrom } from 'rxjs';

import { apiId } from '../api/api-id';
import { getChecked } from '../api/checked-answer';
import { formatDisplayName, User, userListSchema, userSchema, UserSettings, userSettingsSchema, userSlug } from './user';

const jsonHeaders = { 'Content-Type': 'application/json' };

/** The signed-in user, the user's settings, and the users of an organisation. */
@Injectable({ providedIn: 'root' })
export class UserService {
  private readonly http = inject(HttpClient);
  private readonly router = inject(Router);

  private readonly loggedInUserState = signal<User | null>(null);
  private readonly userSettingsState = signal<UserSettings | null>(null);

  /** The signed-in user, or null before it is loaded and after sign-out. */
  readonly loggedInUser = this.loggedInUserState.asReadonly();
  /** The signed-in user's settings, or null. */
  readonly userSettings = this.userSettingsState.asReadonly();
  /** Name, surname and e-mail of the signed-in user; "" each while none is loaded. */
  readonly user = computed(() => {
    const user = this.loggedInUser();
    return { name: user?.name ?? '', surname: user?.surname ?? '', email: user?.email ?? '' };
  });

  getMe(): Promise<User> {
    return getChecked(this.http, '/api/v1/user', userSchema);
  }

  getUserSettings(): Promise<UserSettings> {
    return getChecked(this.http, '/api/v1/user-settings', userSettingsSchema);
  }

  /** Reads the signed-in user, then the settings; a failed user read changes nothing. */
  async loadUser(): Promise<void> {
    this.loggedInUserState.set(await this.getMe());
    this.userSettingsState.set(await this.getUserSettings());
  }

  /** Writes the whole settings record; true when the service took it, whatever its answer's body. */
  async setUserSettings(settings: UserSettings): Promise<boolean> {
    try {
      await firstValueFrom(this.http.put('/api/v1/user-settings', settings, { headers: jsonHeaders, responseType: 'text' }));
      return true;
    } catch {
      return false;
    }
  }

  /**
   * Merges the changes into the settings, shows the result at once and writes it. A failed
   * write leaves the local value as merged.
   */
  updateUserSettings(changes: Partial<UserSettings>): Promise<boolean> {
    const merged: UserSettings = { ...this.userSettings(), ...changes };
    this.userSettingsState.set(merged);
    return this.setUserSettings(merged);
  }

  async getUsersInOrganization(organizationId: number): Promise<User[]> {
    const params = new HttpParams({ fromObject: { organization: apiId(organizationId) } });
    return getChecked(this.http, '/api/v1/users', userListSchema, params);
  }

  async getSpecificUser(userId: number, organizationId: number): Promise<User> {
    const params = new HttpParams({ fromObject: { organization: apiId(organizationId) } });
    return getChecked(this.http, `/api/v1/user/${apiId(userId)}`, userSchema, params);
  }

  /** Forgets the signed-in user and goes to the sign-in page. */
  logout(): void {
    this.loggedInUserState.set(null);
    this.userSettingsState.set(null);
    void this.router.navigateByUrl('/login');
  }

  userSlug(user: Pick<User, 'name'> | null | undefined): string {
    return userSlug(user);
  }

  formatDisplayName(user: Pick<User, 'name' | 'surname' | 'email'>): string {
    return formatDisplayName(user);
  }
}
