import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, it } from 'node:test';
import { rolesAllow } from '../src/access.ts';
import { readFixtureFile } from '../src/fixture.ts';
import { Store } from '../src/store.ts';
import { sandboxRoot } from '../src/settings.ts';

/** The demo data that `make run` shows must keep offering every state the screens can be in. */
describe('the demo fixture', async () => {
  const fixture = await readFixtureFile(path.join(sandboxRoot, 'fixtures', 'demo.json'));
  const store = new Store(fixture);

  it('has accounts with different role sets, one of them without any organisation', () => {
    const accounts = store.accounts();
    assert.ok(accounts.length >= 5);
    const roleSets = new Set(accounts.map((a) => JSON.stringify(store.rolesOf(a.id).map((r) => [r.associatedOrganizationID, r.role_access]))));
    assert.equal(roleSets.size, accounts.length, 'no two accounts share a role set');
    assert.ok(accounts.some((a) => store.organizationsOf(a.id).length === 0));
  });

  it('has quick actions in "default" and other groups, one-click or not, and one tag', () => {
    const actions = fixture.quickActions;
    assert.ok(actions.some((q) => q.category === 'default' && q.one_click));
    assert.ok(actions.some((q) => q.category !== 'default' && q.one_click));
    assert.ok(actions.some((q) => !q.one_click));
    assert.ok(actions.some((q) => q.resource === 'tag'));
    assert.ok(fixture.organizations.some((o) => store.quickActions(o.id).length === 0), 'an organisation without quick actions');
  });

  it('offers in organisation 1 a quick action of another organisation, set off in its own', () => {
    const offered = store.quickActions(1);
    const foreign = offered.find((q) => q.organization_id !== 1 && q.one_click);
    assert.ok(foreign, 'a quick action of another organisation');
    assert.equal(foreign.resource, 'shared-resource-template');
    assert.ok(offered.every((q) => !('offeredIn' in q)), 'answered as the API sends quick actions');
    const leitstelle = store.accounts().find((a) => a.username === 'leitstelle')!;
    assert.ok(rolesAllow(store.rolesOf(leitstelle.id), 'alarm', ['post'], foreign.organization_id), 'leitstelle may set it off there');
    const recorded = store.alarmFromTemplate(leitstelle.id, { alarmResourceTemplateID: foreign.resource_id, organizationID: foreign.organization_id });
    assert.equal(recorded.body.organizationID, foreign.organization_id);
  });

  it('has an account that may set quick actions off without reading anything else', () => {
    const postOnly = store.accounts().filter((a) =>
      store.rolesOf(a.id).some((r) => r.associatedOrganizationID === 1) &&
      rolesAllow(store.rolesOf(a.id), 'alarm', ['post'], 1) &&
      !rolesAllow(store.rolesOf(a.id), 'alarm', ['get'], 1),
    );
    assert.ok(postOnly.length > 0);
  });

  it('has units with and without category, position and status, some standing close together', () => {
    const units = fixture.units;
    assert.ok(units.some((u) => !u.categoryID) && units.some((u) => u.categoryID));
    assert.ok(units.some((u) => u.position === null) && units.some((u) => u.status === null));
    const close = units.filter((a) =>
      units.some((b) => a !== b && a.position && b.position && Math.abs(a.position.latitude - b.position.latitude) < 0.0002 && Math.abs(a.position.longitude - b.position.longitude) < 0.0003),
    );
    assert.ok(close.length >= 3);
  });

  it('has more than a page of open and of closed events, and journals with every system entry', () => {
    const page = (filter: 'open' | 'closed') => store.eventPage(1, filter, 10, 0).totalEvents;
    assert.ok(page('open') > 10 && page('closed') > 10);
    const codes = new Set(fixture.journals.flatMap((j) => j.entries.filter((e) => e.categoryId === 0).map((e) => e.text)));
    for (const code of ['LOCK_GAINED', 'LOCK_RELEASED', 'CLOSED', 'EVENT_ABORT', 'SEVERITY_SET', 'SEVERITY_CHANGED', 'NAME_CHANGED']) {
      assert.ok(codes.has(code), code);
    }
    assert.ok(fixture.journals.some((j) => j.entries.some((e) => e.categoryId !== 0)));
  });

  it('has participants of every availability and labels that can be paused', () => {
    const statuses = new Set(store.usersInOrganization(1).map((u) => u.availableStatus));
    for (const status of [0, 1, 2]) assert.ok(statuses.has(status), `status ${status}`);
    const labels = store.labels(1, 'all');
    assert.ok(labels.some((l) => l.pauseableUsers === null) && labels.some((l) => l.pauseableUsers?.some((u) => !l.assignees?.includes(u))));
  });
});
