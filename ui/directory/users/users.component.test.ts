import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { ROUTER_OUTLET_DATA } from '@angular/router';
import { provideTanStackQuery, QueryClient } from '@tanstack/angular-query-experimental';

import { User } from '../../core/user/user';
import { UserService } from '../../core/user/user.service';
import { LabelService } from '../../operations/label.service';
import { Label } from '../../operations/resources';
import { UsersComponent } from './users.component';

const user = (id: number, availableStatus: number): User => ({ id, name: `Vor${id}`, surname: `Nach${id}`, email: '', availableStatus });
const atemschutz: Label = { name: 'Atemschutz', color: '#d32f2f', assignees: [1, 2], pauseableUsers: [3] };
const maschinist: Label = { name: 'Maschinist', color: '#1976d2', assignees: [3, 2], pauseableUsers: null };

async function screen() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const getAllLabels = vi.fn(async () => ({ labels: [atemschutz, maschinist] }));
  TestBed.configureTestingModule({
    providers: [
      provideTanStackQuery(client),
      { provide: ROUTER_OUTLET_DATA, useValue: signal({ currentOrgaId: 3 }) },
      {
        provide: UserService,
        useValue: {
          getUsersInOrganization: async () => [user(1, 1), user(2, 1), user(3, 1), user(4, 0)],
          userSlug: () => 'VO',
          formatDisplayName: (u: User) => `${u.name} ${u.surname}`,
        },
      },
      { provide: LabelService, useValue: { getAllLabels } },
    ],
  });
  const fixture = TestBed.createComponent(UsersComponent);
  const element: HTMLElement = fixture.nativeElement;
  await vi.waitFor(() => {
    fixture.detectChanges();
    expect(element.querySelector('mat-expansion-panel')).not.toBeNull();
  });
  return { component: fixture.componentInstance, fixture, element, client, getAllLabels };
}

const text = (element: HTMLElement, selector: string) =>
  [...element.querySelectorAll(selector)].map((e) => e.textContent!.trim());

describe('the participants screen', () => {
  it('reads under its key, filters by every chosen label and counts all participants whatever is chosen', async () => {
    const { component, fixture, element, client, getAllLabels } = await screen();
    expect(getAllLabels).toHaveBeenCalledExactlyOnceWith(3, 'all');
    expect(client.getQueryData(['users', 3])).toBeDefined();

    component.addLabel(atemschutz);
    component.addLabel(maschinist);
    component.addLabel(atemschutz);
    fixture.detectChanges();
    expect(component.labels()).toEqual([atemschutz, maschinist]);
    expect(text(element, 'mat-panel-title > span')).toEqual(['Vor2 Nach2', 'Vor3 Nach3']);
    expect(text(element, '.count-badge')).toEqual(['3', '1', '0']);

    component.removeLabel(maschinist);
    component.tab.set('in_event');
    fixture.detectChanges();
    expect(text(element, 'mat-list-item')).toEqual(['Keine Teilnehmer vorhanden']);
  });
});
