import type { FixtureInput } from '../src/fixture.ts';

const journalAll = { endpoints: ['journal'], methods: ['get', 'post', 'put', 'patch', 'delete'] };

/**
 * Two organisations and five accounts: "ella" may do everything in 1, "finn" works the journal
 * of 1, "greta" only reads units in 1 but may alarm in 2, "hugo" belongs nowhere, "ida" may only
 * set alarms off ("alarm" with "post") in 1.
 */
export const smallFixture: FixtureInput = {
  organizations: [
    { id: 1, name: 'Feuerwehr Adorf' },
    { id: 2, name: 'THW Bestadt' },
  ],
  roleTemplates: {
    Leitstelle: [
      { endpoints: ['alarm', 'unit', 'event', 'user'], methods: ['get', 'post', 'put'] },
      journalAll,
    ],
    Tagebuch: [journalAll, { endpoints: ['event'], methods: ['get'] }],
    Einheitenleser: [{ endpoints: ['unit'], methods: ['get'] }],
    Alarmierer: [{ endpoints: ['alarm', 'unit', 'event'], methods: ['get', 'post'] }],
    Schnellalarm: [{ endpoints: ['alarm'], methods: ['post'] }],
  },
  users: [
    { id: 1, name: 'Ella', surname: 'Eck', email: 'ella@example.test', username: 'ella', availableStatus: 1 },
    { id: 2, name: 'Finn', surname: 'Falk', email: 'finn@example.test', username: 'finn', availableStatus: 0 },
    { id: 3, name: 'Greta', surname: 'Gold', email: 'greta@example.test', username: 'greta', availableStatus: 2 },
    { id: 4, name: 'Hugo', surname: 'Hahn', email: 'hugo@example.test', username: 'hugo' },
    { id: 5, name: 'Ida', surname: 'Imhof', email: 'ida@example.test', username: 'ida' },
  ],
  memberships: [
    { userId: 1, organizationId: 1, roles: ['Leitstelle'] },
    { userId: 2, organizationId: 1, roles: ['Tagebuch'] },
    { userId: 3, organizationId: 1, roles: ['Einheitenleser'] },
    { userId: 3, organizationId: 2, roles: ['Alarmierer'] },
    { userId: 5, organizationId: 1, roles: ['Schnellalarm'] },
  ],
  alarmTemplates: [
    { id: 10, organizationId: 1, name: 'Vollalarm', unitIds: [1, 2] },
    { id: 20, organizationId: 2, name: 'Probealarm', eventName: 'Probealarm' },
  ],
  tags: [{ id: 5, organizationId: 1, name: 'Atemschutz' }],
  severities: [
    { organizationId: 1, level: 1, name: 'Klein', color: '#4caf50', icon: 'K' },
    { organizationId: 1, level: 3, name: 'Groß', color: '#f44336', icon: 'G' },
  ],
  units: [
    { id: 1, organizationId: 1, name: 'HLF 20', externalID: 'A-1' },
    { id: 2, organizationId: 1, name: 'DLK 23', externalID: 'A-2' },
    { id: 3, organizationId: 2, name: 'GKW', externalID: 'B-1' },
  ],
  events: [
    { id: 1, organizationId: 1, name: 'Brand Scheune', startDate: '2025-03-01T10:00:00Z' },
    { id: 2, organizationId: 1, name: 'Ölspur', startDate: '2025-03-02T10:00:00Z', closed: true, endDate: '2025-03-02T12:00:00Z' },
    { id: 3, organizationId: 2, name: 'Hochwasser', startDate: '2025-03-03T10:00:00Z' },
  ],
  journalCategories: [
    { id: 0, organizationId: 1, name: 'System' },
    { id: 1, organizationId: 1, name: 'Lage' },
  ],
};
