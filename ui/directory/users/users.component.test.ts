import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { ROUTER_OUTLET_DATA } from '@angular/router';
import { provideTanStackQuery, QueryClient } from '@tanstack/angular-query-experimental';

import { User } from '../../core/user/user';
import { UserService } from '../../core/user/user.service';
import { LabelService } from '../../service-api/label.service';
import { Label } from '../../service-api/resources';
import { UsersComponent } from './users.component';

const user = (id: number, availableStatus: number): User => ({ id, name: `Vor${id}`, surname: `Nach${id}`, email: '', availableStatus });
const atemschutz: Label = { name: 'Atemschutz', color: '#d32f2f', assignees: [1, 2], pauseableUsers: [3] };
const maschinist: Label = { name: 'Maschinist', color: '#1976d2', assignees: [3, 2], pauseableUsers: null };

async function screen() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const getAllLabels = vi.fn<(organizationId: number, type: string) => Promise<{ labels: Label[] }>>(async () => ({
    labels: [atemschutz, maschinist],
  }));
  const outletData = signal({ currentOrgaId: 3 });
  TestBed.configureTestingModule({
    providers: [
      provideTanStackQuery(client),
      { provide: ROUTER_OUTLET_DATA, useValue: outletData },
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
  return { component: fixture.componentInstance, fixture, element, client, getAllLabels, outletData };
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

  it('after a refetch filters and draws the chosen labels as the fresh read has them', async () => {
    const { component, fixture, element, getAllLabels } = await screen();
    component.addLabel(atemschutz);
    component.addLabel(maschinist);
    fixture.detectChanges();
    expect(text(element, 'mat-panel-title > span')).toEqual(['Vor2 Nach2', 'Vor3 Nach3']);

    // Atemschutz now applies to 1 as well, and is yellow; Maschinist is gone.
    const atemschutzNow: Label = { ...atemschutz, color: '#ffeb3b', assignees: [1, 2], pauseableUsers: [3] };
    getAllLabels.mockResolvedValue({ labels: [atemschutzNow] });
    await component.usersQuery.refetch();
    await vi.waitFor(() => {
      fixture.detectChanges();
      expect(text(element, 'mat-panel-title > span')).toEqual(['Vor1 Nach1', 'Vor2 Nach2', 'Vor3 Nach3']);
    });
    expect(component.labels()).toEqual([atemschutzNow]);
    expect(text(element, 'mat-chip-row tw-label .name')).toEqual(['Atemschutz']);
    // Choosing it again from a panel does not choose it twice.
    component.addLabel(atemschutzNow);
    expect(component.chosenLabelNames()).toEqual(['Atemschutz', 'Maschinist']);
    component.removeLabel(atemschutzNow);
    expect(component.chosenLabelNames()).toEqual(['Maschinist']);
  });

  it('starts afresh when the organisation changes, also when its read is already cached', async () => {
    const { component, fixture, element, client, outletData } = await screen();
    client.setQueryData(['users', 4], await client.fetchQuery({ queryKey: ['users', 3] }));
    component.addLabel(atemschutz);
    component.tab.set('not_available');
    const input = element.querySelector<HTMLInputElement>('input')!;
    input.value = 'Masch';
    input.dispatchEvent(new Event('input'));
    fixture.detectChanges();
    expect(component.currentInput()).toBe('Masch');

    outletData.set({ currentOrgaId: 4 });
    await vi.waitFor(() => {
      fixture.detectChanges();
      expect(text(element, 'mat-panel-title > span')).toEqual(['Vor1 Nach1', 'Vor2 Nach2', 'Vor3 Nach3']);
    });
    expect(component.chosenLabelNames()).toEqual([]);
    expect(component.tab()).toBe('available');
    expect(component.currentInput()).toBe('');
    expect(element.querySelector<HTMLInputElement>('input')!.value).toBe('');
    expect(element.querySelectorAll('mat-chip-row')).toHaveLength(0);

    // The same organisation again keeps what was chosen.
    component.addLabel(maschinist);
    outletData.set({ currentOrgaId: 4 });
    fixture.detectChanges();
    expect(component.chosenLabelNames()).toEqual(['Maschinist']);
  });

  it('announces a failed read in German in the error block', async () => {
    const { fixture, element, client, getAllLabels } = await screen();
    getAllLabels.mockRejectedValue(new Error('offline'));
    client.setDefaultOptions({ queries: { retry: false } });
    await client.refetchQueries({ queryKey: ['users', 3] });
    await vi.waitFor(() => {
      fixture.detectChanges();
      expect(element.querySelector('app-query-error')).not.toBeNull();
    });
    const block = element.querySelector('app-query-error')!;
    expect(block.getAttribute('role')).toBe('alert');
    expect(block.textContent!.trim()).toBe('Die Teilnehmer konnten nicht geladen werden.');
    expect(block.classList).toContain('animate-pulse');
    expect(block.querySelector('span')!.classList).toContain('sr-only');
  });
});
