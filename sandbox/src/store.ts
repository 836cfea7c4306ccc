import type { Fixture, RoleAccess } from './fixture.ts';
import { type AsSent, sentAs } from './as-sent.ts';
import { badRequest, conflict, notFound } from './errors.ts';

/*
 * The sandbox's data: loaded from a fixture, changed by the API's writes, and replaced as a whole
 * by a reset. Everything the API does that a test may want to check afterwards is also recorded.
 */

export const NO_CUSTOM_TIME = '0001-01-01T00:00:00Z';
export const SYSTEM_CATEGORY_ID = 0;

export type SystemEntryCode =
  | 'LOCK_GAINED'
  | 'LOCK_RELEASED'
  | 'CLOSED'
  | 'EVENT_ABORT'
  | 'SEVERITY_SET'
  | 'SEVERITY_CHANGED'
  | 'NAME_CHANGED';

export interface User {
  id: number;
  name: string;
  surname: string;
  email: string;
  avatarURL?: string | undefined;
  availableStatus: number;
  username?: string | undefined;
  description?: string | undefined;
  asSent?: AsSent | undefined;
}

export interface Role {
  id: number;
  name: string;
  associatedOrganizationID: number;
  role_access?: RoleAccess[] | null | undefined;
}

interface Membership {
  userId: number;
  organizationId: number;
  roles: Role[];
  availableStatus?: number | undefined;
}

export interface EventRecord {
  id: number;
  organizationId: number;
  name: string;
  startDate: string;
  endDate: string | null;
  closed: boolean;
  severityLevel: number | null;
  asSent?: AsSent | undefined;
}

export interface JournalEntryRecord {
  id: number;
  journalId: number;
  text: string;
  categoryId: number;
  userId: number;
  time: string;
  timeCustom: string;
  location: string;
  attachment: string;
  asSent?: AsSent | undefined;
}

export interface JournalRecord {
  id: number;
  eventId: number;
  closed: boolean;
  lockedUserId: number;
  entries: JournalEntryRecord[];
  asSent?: AsSent | undefined;
}

export type EventFilter = 'open' | 'closed';

export interface TemplateAlarm {
  alarmResourceTemplateID: number;
  organizationID: number;
}

export interface ResourcesAlarm {
  alarmResources: {
    allUsers: boolean;
    labels: number[];
    scenarios: number[];
    unitExternalIDs: string[];
    users: number[];
    units: number[];
  };
  message: string;
  organizationID: number;
  eventID?: number | undefined;
  eventName?: string | undefined;
  eventSeverityLevel?: number | undefined;
}

export interface NewEntry {
  journalId: number;
  categoryId: number;
  text: string;
  location?: string | undefined;
  attachment?: string | undefined;
  customTime?: string | undefined;
}

export interface RecordedAlarm {
  id: number;
  receivedAt: string;
  userId: number;
  form: 'template' | 'resources';
  organizationID: number;
  eventId: number | null;
  openedEvent: boolean;
  body: TemplateAlarm | ResourcesAlarm;
}

export interface RecordedLockChange {
  at: string;
  journalId: number;
  userId: number;
  action: 'gained' | 'released';
  previousUserId: number;
}

export interface Recorded {
  alarms: RecordedAlarm[];
  tagTriggers: { at: string; tagId: number; userId: number }[];
  entries: { at: string; userId: number; entry: JournalEntryRecord }[];
  lockChanges: RecordedLockChange[];
  settingsWrites: { at: string; userId: number; settings: Record<string, unknown> }[];
  /**
   * Every request to the API and the update endpoint, newest last (at most the last 1000):
   * what was asked and how it was answered.
   */
  requests: RecordedRequest[];
  /** Every request that reached the identity provider's token endpoint, newest last (at most the last 1000). */
  tokenRequests: RecordedTokenRequest[];
  /** Every grant ended through the identity provider's revocation endpoint (RFC 7009). */
  revocations: { at: string; userId: number }[];
}

export interface RecordedTokenRequest {
  at: string;
  /** "authorization_code" or "refresh_token"; the code and the tokens themselves are never kept. */
  grantType: string;
  /** Whether tokens were issued. */
  granted: boolean;
}

export interface RecordedRequest {
  at: string;
  method: string;
  path: string;
  query: string;
  status: number;
  /** Whether the request carried a bearer token; the token itself is never kept. */
  bearer: boolean;
  contentType: string;
}

const MAX_RECORDED_REQUESTS = 1000;

const byName = new Intl.Collator('de');

/** Open events first by newest start; ties by the higher id, so that pages never overlap. */
function newestFirst(a: EventRecord, b: EventRecord): number {
  const byStart = Date.parse(b.startDate) - Date.parse(a.startDate);
  return byStart !== 0 ? byStart : b.id - a.id;
}

export class Store {
  private fixture!: Fixture;
  private users = new Map<number, User>();
  private memberships: Membership[] = [];
  private settings = new Map<number, Record<string, unknown>>();
  private events = new Map<number, EventRecord>();
  private journals = new Map<number, JournalRecord>();
  private nextIds = { event: 1, journal: 1, entry: 1, alarm: 1 };
  recorded: Recorded = Store.emptyRecord();

  constructor(fixture: Fixture) {
    this.load(fixture);
  }

  private static emptyRecord(): Recorded {
    return { alarms: [], tagTriggers: [], entries: [], lockChanges: [], settingsWrites: [], requests: [], tokenRequests: [], revocations: [] };
  }

  /** Replaces all data with the fixture's and forgets what was recorded. */
  load(fixture: Fixture): void {
    const copy = structuredClone(fixture);
    this.fixture = copy;
    this.users = new Map(copy.users.map((u) => [u.id, { ...u }]));
    let roleId = 1;
    this.memberships = copy.memberships.map((m) => ({
      userId: m.userId,
      organizationId: m.organizationId,
      availableStatus: m.availableStatus,
      roles: m.roles.map((r) =>
        typeof r === 'string'
          ? { id: roleId++, name: r, associatedOrganizationID: m.organizationId, role_access: copy.roleTemplates[r] }
          : { id: roleId++, name: r.name, associatedOrganizationID: m.organizationId, role_access: r.role_access },
      ),
    }));
    this.settings = new Map(copy.userSettings.map((s) => [s.userId, s.settings]));
    this.events = new Map(copy.events.map((e) => [e.id, { ...e }]));
    this.journals = new Map();
    for (const j of copy.journals) {
      const event = this.events.get(j.eventId)!;
      this.journals.set(j.id, {
        id: j.id,
        eventId: j.eventId,
        closed: j.closed ?? event.closed,
        lockedUserId: j.lockedUserId,
        asSent: j.asSent,
        entries: j.entries.map((e) => ({ ...e, journalId: j.id, timeCustom: e.timeCustom ?? NO_CUSTOM_TIME })),
      });
    }
    const max = (values: number[]) => values.reduce((a, b) => Math.max(a, b), 0);
    this.nextIds = {
      event: max([...this.events.keys()]) + 1,
      journal: max([...this.journals.keys()]) + 1,
      entry: max([...this.journals.values()].flatMap((j) => j.entries.map((e) => e.id))) + 1,
      alarm: 1,
    };
    // Every event has its journal; the service creates it together with the event.
    const withJournal = new Set([...this.journals.values()].map((j) => j.eventId));
    for (const event of this.events.values()) {
      if (!withJournal.has(event.id)) this.createJournal(event);
    }
    this.recorded = Store.emptyRecord();
  }

  private createJournal(event: EventRecord): JournalRecord {
    const journal: JournalRecord = { id: this.nextIds.journal++, eventId: event.id, closed: event.closed, lockedUserId: 0, entries: [] };
    this.journals.set(journal.id, journal);
    return journal;
  }

  recordRequest(request: RecordedRequest): void {
    this.recorded.requests.push(request);
    if (this.recorded.requests.length > MAX_RECORDED_REQUESTS) this.recorded.requests.shift();
  }

  recordTokenRequest(request: RecordedTokenRequest): void {
    this.recorded.tokenRequests.push(request);
    if (this.recorded.tokenRequests.length > MAX_RECORDED_REQUESTS) this.recorded.tokenRequests.shift();
  }

  recordRevocation(userId: number): void {
    this.recorded.revocations.push({ at: new Date().toISOString(), userId });
  }

  // ---- users and access -------------------------------------------------------------------

  user(id: number): User | undefined {
    return this.users.get(id);
  }

  accounts(): User[] {
    return [...this.users.values()].filter((u) => u.username !== undefined);
  }

  accountByUsername(username: string): User | undefined {
    const wanted = username.trim().toLowerCase();
    return this.accounts().find((u) => u.username!.toLowerCase() === wanted);
  }

  organizationExists(id: number): boolean {
    return this.fixture.organizations.some((o) => o.id === id);
  }

  organizationName(id: number): string | undefined {
    return this.fixture.organizations.find((o) => o.id === id)?.name;
  }

  rolesOf(userId: number): Role[] {
    return this.memberships.filter((m) => m.userId === userId).flatMap((m) => m.roles);
  }

  isMember(userId: number, organizationId: number): boolean {
    return this.memberships.some((m) => m.userId === userId && m.organizationId === organizationId);
  }

  organizationsOf(userId: number): { id: number; name: string }[] {
    return this.fixture.organizations
      .filter((o) => this.isMember(userId, o.id))
      .map((o) => sentAs({ id: o.id, name: o.name }, o.asSent));
  }

  /** A user as the API sends one. */
  userView({ id, name, surname, email, avatarURL, availableStatus, asSent }: User) {
    return sentAs({ id, name, surname, email, ...(avatarURL === undefined ? {} : { avatarURL }), availableStatus }, asSent);
  }

  usersInOrganization(organizationId: number): User[] {
    return this.memberships
      .filter((m) => m.organizationId === organizationId)
      .map((m) => ({ ...this.users.get(m.userId)!, availableStatus: m.availableStatus ?? this.users.get(m.userId)!.availableStatus }));
  }

  settingsOf(userId: number): Record<string, unknown> {
    return structuredClone(this.settings.get(userId) ?? {});
  }

  writeSettings(userId: number, settings: Record<string, unknown>): Record<string, unknown> {
    this.settings.set(userId, structuredClone(settings));
    this.recorded.settingsWrites.push({ at: new Date().toISOString(), userId, settings: structuredClone(settings) });
    return this.settingsOf(userId);
  }

  // ---- organisation resources ----------------------------------------------------------------

  /** The quick actions offered in an organisation: its own and those of others offered to it. */
  quickActions(organizationId: number) {
    return this.fixture.quickActions
      .filter((q) => q.organization_id === organizationId || q.offeredIn.includes(organizationId))
      .map(({ offeredIn: _offeredIn, asSent, ...action }) => sentAs(action, asSent));
  }

  severities(organizationId: number) {
    return this.fixture.severities
      .filter((s) => s.organizationId === organizationId)
      .map(({ level, name, color, icon, asSent }) => sentAs({ level, name, color, icon }, asSent));
  }

  units(organizationId: number) {
    return this.fixture.units
      .filter((u) => u.organizationId === organizationId)
      .map(({ organizationId: organizationID, categoryID, asSent, ...unit }) =>
        sentAs({ ...unit, ...(categoryID === undefined ? {} : { categoryID }), organizationID }, asSent),
      );
  }

  unitCategories(organizationId: number) {
    return this.fixture.unitCategories
      .filter((c) => c.organizationId === organizationId)
      .map(({ id, organizationId: organizationID, name, description, asSent }) => sentAs({ id, organizationID, name, description }, asSent));
  }

  labels(organizationId: number, type: 'all' | 'normal' | 'smart') {
    return this.fixture.labels
      .filter((l) => l.organizationId === organizationId && (type === 'all' || l.type === type))
      .map(({ organizationId: organizationID, asSent, ...label }) => sentAs({ ...label, organizationID }, asSent));
  }

  // ---- events --------------------------------------------------------------------------------

  event(id: number): EventRecord | undefined {
    return this.events.get(id);
  }

  eventView(event: EventRecord) {
    return sentAs(
      {
        id: event.id,
        name: event.name,
        startDate: event.startDate,
        endDate: event.endDate,
        closed: event.closed,
        organizationID: event.organizationId,
        severityLevel: event.severityLevel,
      },
      event.asSent,
    );
  }

  private eventsOf(organizationId: number, filter: EventFilter): EventRecord[] {
    return [...this.events.values()]
      .filter((e) => e.organizationId === organizationId && e.closed === (filter === 'closed'))
      .sort(newestFirst);
  }

  openEvents(organizationId: number) {
    return this.eventsOf(organizationId, 'open').map((e) => this.eventView(e));
  }

  eventPage(organizationId: number, filter: EventFilter, limit: number, offset: number) {
    const all = this.eventsOf(organizationId, filter);
    return { events: all.slice(offset, offset + limit).map((e) => this.eventView(e)), totalEvents: all.length };
  }

  private openEvent(organizationId: number, name: string, severityLevel: number | null, userId: number): EventRecord {
    const event: EventRecord = {
      id: this.nextIds.event++,
      organizationId,
      name,
      startDate: new Date().toISOString(),
      endDate: null,
      closed: false,
      severityLevel,
    };
    this.events.set(event.id, event);
    const journal = this.createJournal(event);
    if (severityLevel !== null) this.appendSystemEntry(journal, 'SEVERITY_SET', userId);
    return event;
  }

  // ---- alarms --------------------------------------------------------------------------------

  /** Sets off an alarm from a template; the organisation must own the template or share it. */
  alarmFromTemplate(userId: number, alarm: TemplateAlarm): RecordedAlarm {
    const template = this.fixture.alarmTemplates.find((t) => t.id === alarm.alarmResourceTemplateID);
    if (!template || (template.organizationId !== alarm.organizationID && !template.sharedWith.includes(alarm.organizationID))) {
      throw badRequest(`Die Alarmvorlage ${alarm.alarmResourceTemplateID} gibt es in Organisation ${alarm.organizationID} nicht.`);
    }
    const event = template.eventName ? this.openEvent(alarm.organizationID, template.eventName, null, userId) : undefined;
    return this.recordAlarm(userId, 'template', alarm, event?.id ?? null, event !== undefined);
  }

  /** Alarms the chosen units, for an open event of the organisation or for a new one by name. */
  alarmUnits(userId: number, alarm: ResourcesAlarm): RecordedAlarm {
    const org = alarm.organizationID;
    const { units, labels, users, unitExternalIDs } = alarm.alarmResources;
    const ownUnits = new Map(this.fixture.units.filter((u) => u.organizationId === org).map((u) => [u.id, u]));
    const unknownUnits = units.filter((u) => !ownUnits.has(u));
    if (unknownUnits.length > 0) throw badRequest(`Einheiten gehören nicht zur Organisation ${org}: ${unknownUnits.join(', ')}`);
    if (new Set(units).size !== units.length) throw badRequest('Eine Einheit ist mehrfach gewählt.');
    const unknownLabels = labels.filter((l) => !this.fixture.labels.some((x) => x.id === l && x.organizationId === org));
    if (unknownLabels.length > 0) throw badRequest(`Unbekannte Labels: ${unknownLabels.join(', ')}`);
    const unknownUsers = users.filter((u) => !this.isMember(u, org));
    if (unknownUsers.length > 0) throw badRequest(`Unbekannte Teilnehmer: ${unknownUsers.join(', ')}`);
    const externalIds = new Set([...ownUnits.values()].map((u) => u.externalID));
    const unknownExternal = unitExternalIDs.filter((x) => !externalIds.has(x));
    if (unknownExternal.length > 0) throw badRequest(`Unbekannte externe Einheiten: ${unknownExternal.join(', ')}`);

    const severity = alarm.eventSeverityLevel;
    if (severity !== undefined && !this.fixture.severities.some((s) => s.organizationId === org && s.level === severity)) {
      throw badRequest(`Den Schweregrad ${severity} gibt es in Organisation ${org} nicht.`);
    }

    let event: EventRecord;
    let opened = false;
    if (alarm.eventID !== undefined) {
      const existing = this.events.get(alarm.eventID);
      if (!existing || existing.organizationId !== org || existing.closed) {
        throw badRequest(`Das Ereignis ${alarm.eventID} ist kein offenes Ereignis der Organisation ${org}.`);
      }
      event = existing;
      if (severity !== undefined && severity !== event.severityLevel) {
        const code = event.severityLevel === null ? 'SEVERITY_SET' : 'SEVERITY_CHANGED';
        event.severityLevel = severity;
        this.appendSystemEntry(this.journalOfEvent(event.id)!, code, userId);
      }
    } else {
      event = this.openEvent(org, alarm.eventName!.trim(), severity ?? null, userId);
      opened = true;
    }
    return this.recordAlarm(userId, 'resources', alarm, event.id, opened);
  }

  private recordAlarm(
    userId: number,
    form: RecordedAlarm['form'],
    body: TemplateAlarm | ResourcesAlarm,
    eventId: number | null,
    openedEvent: boolean,
  ): RecordedAlarm {
    const record: RecordedAlarm = {
      id: this.nextIds.alarm++,
      receivedAt: new Date().toISOString(),
      userId,
      form,
      organizationID: body.organizationID,
      eventId,
      openedEvent,
      body: structuredClone(body),
    };
    this.recorded.alarms.push(record);
    return record;
  }

  tag(id: number) {
    return this.fixture.tags.find((t) => t.id === id);
  }

  triggerTag(userId: number, tagId: number): void {
    this.recorded.tagTriggers.push({ at: new Date().toISOString(), tagId, userId });
  }

  // ---- event changes (test controls) ---------------------------------------------------------

  private changeableEvent(eventId: number, userId: number): EventRecord {
    const event = this.events.get(eventId);
    if (!event) throw notFound(`Das Ereignis ${eventId} gibt es nicht.`);
    if (userId !== 0 && !this.isMember(userId, event.organizationId)) {
      throw badRequest(`Der Teilnehmer ${userId} gehört nicht zur Organisation ${event.organizationId}.`);
    }
    return event;
  }

  private endEvent(event: EventRecord, code: 'CLOSED' | 'EVENT_ABORT', userId: number): EventRecord {
    if (event.closed) throw conflict(`Das Ereignis ${event.id} ist schon beendet.`);
    event.closed = true;
    event.endDate = new Date().toISOString();
    const journal = this.journalOfEvent(event.id)!;
    journal.closed = true;
    this.appendSystemEntry(journal, code, userId);
    return event;
  }

  /** Closes an open event and its journal, as the service does when an event ends. */
  closeEvent(eventId: number, userId = 0): EventRecord {
    return this.endEvent(this.changeableEvent(eventId, userId), 'CLOSED', userId);
  }

  /** Aborts an open event, by a participant or (userId 0) through the API; its journal closes. */
  abortEvent(eventId: number, userId = 0): EventRecord {
    return this.endEvent(this.changeableEvent(eventId, userId), 'EVENT_ABORT', userId);
  }

  renameEvent(eventId: number, name: string, userId = 0): EventRecord {
    const event = this.changeableEvent(eventId, userId);
    if (name.trim() === '') throw badRequest('Ein Ereignis braucht einen Namen.');
    event.name = name;
    this.appendSystemEntry(this.journalOfEvent(event.id)!, 'NAME_CHANGED', userId);
    return event;
  }

  // ---- journals ------------------------------------------------------------------------------

  journal(id: number): JournalRecord | undefined {
    return this.journals.get(id);
  }

  journalOfEvent(eventId: number): JournalRecord | undefined {
    return [...this.journals.values()].find((j) => j.eventId === eventId);
  }

  journalCategories(organizationId: number) {
    return this.fixture.journalCategories
      .filter((c) => c.organizationId === organizationId)
      .map(({ id, name, asSent }) => sentAs({ id, name }, asSent));
  }

  private categoryName(organizationId: number, categoryId: number): string {
    const listed = this.fixture.journalCategories.find((c) => c.organizationId === organizationId && c.id === categoryId);
    return listed?.name ?? (categoryId === SYSTEM_CATEGORY_ID ? 'System' : '');
  }

  journalView(journal: JournalRecord) {
    const organizationId = this.events.get(journal.eventId)!.organizationId;
    return sentAs({
      id: journal.id,
      eventId: journal.eventId,
      closed: journal.closed,
      locked: { userId: journal.lockedUserId },
      entryList: {
        entries: journal.entries.map((e) => {
          const author = this.users.get(e.userId);
          return sentAs({
            id: e.id,
            journalId: e.journalId,
            text: e.text,
            category: { id: e.categoryId, name: this.categoryName(organizationId, e.categoryId) },
            location: e.location,
            attachment: e.attachment,
            created: {
              user: author ? { id: author.id, name: author.name, surname: author.surname, email: author.email } : null,
              userId: e.userId,
              time: e.time,
              timeCustom: e.timeCustom,
            },
          }, e.asSent);
        }),
      },
    }, journal.asSent);
  }

  private appendSystemEntry(journal: JournalRecord, code: SystemEntryCode, userId: number): JournalEntryRecord {
    const entry: JournalEntryRecord = {
      id: this.nextIds.entry++,
      journalId: journal.id,
      text: code,
      categoryId: SYSTEM_CATEGORY_ID,
      userId,
      time: new Date().toISOString(),
      timeCustom: NO_CUSTOM_TIME,
      location: '',
      attachment: '',
    };
    journal.entries.push(entry);
    return entry;
  }

  /** Gives the write lock to the user, taking it from another holder if there is one. */
  lockJournal(journalId: number, userId: number): JournalRecord {
    const journal = this.journals.get(journalId);
    if (!journal) throw notFound(`Das Einsatztagebuch ${journalId} gibt es nicht.`);
    if (journal.lockedUserId === userId) return journal;
    const previousUserId = journal.lockedUserId;
    journal.lockedUserId = userId;
    this.appendSystemEntry(journal, 'LOCK_GAINED', userId);
    this.recorded.lockChanges.push({ at: new Date().toISOString(), journalId, userId, action: 'gained', previousUserId });
    return journal;
  }

  /** Releases the write lock; only its holder can. */
  unlockJournal(journalId: number, userId: number): JournalRecord {
    const journal = this.journals.get(journalId);
    if (!journal) throw notFound(`Das Einsatztagebuch ${journalId} gibt es nicht.`);
    if (journal.lockedUserId !== userId) {
      throw conflict('Nur wer den Schreibzugriff hält, kann ihn freigeben.');
    }
    journal.lockedUserId = 0;
    this.appendSystemEntry(journal, 'LOCK_RELEASED', userId);
    this.recorded.lockChanges.push({ at: new Date().toISOString(), journalId, userId, action: 'released', previousUserId: userId });
    return journal;
  }

  /** Adds a participant's entry; only the lock holder may write, and only while the journal is open. */
  addEntry(journalId: number, userId: number, input: NewEntry): JournalEntryRecord {
    const journal = this.journals.get(journalId);
    if (!journal) throw notFound(`Das Einsatztagebuch ${journalId} gibt es nicht.`);
    if (input.journalId !== journalId) throw badRequest('journalId im Eintrag passt nicht zum Pfad.');
    const organizationId = this.events.get(journal.eventId)!.organizationId;
    if (input.categoryId === SYSTEM_CATEGORY_ID) throw badRequest('Die Systemkategorie kann nicht gewählt werden.');
    if (!this.fixture.journalCategories.some((c) => c.organizationId === organizationId && c.id === input.categoryId)) {
      throw badRequest(`Die Kategorie ${input.categoryId} gibt es in dieser Organisation nicht.`);
    }
    if (journal.closed) throw conflict('Das Einsatztagebuch ist geschlossen.');
    if (journal.lockedUserId !== userId) throw conflict('Für neue Einträge ist der Schreibzugriff nötig.');
    const entry: JournalEntryRecord = {
      id: this.nextIds.entry++,
      journalId,
      text: input.text,
      categoryId: input.categoryId,
      userId,
      time: new Date().toISOString(),
      timeCustom: input.customTime ?? NO_CUSTOM_TIME,
      location: input.location ?? '',
      attachment: input.attachment ?? '',
    };
    journal.entries.push(entry);
    this.recorded.entries.push({ at: entry.time, userId, entry: structuredClone(entry) });
    return entry;
  }

  /** The accounts shown on the sign-in page, with the roles they hold per organisation. */
  accountSummaries(): { username: string; name: string; description: string; organisations: string[] }[] {
    return this.accounts().map((u) => ({
      username: u.username!,
      name: [u.name, u.surname].filter((p) => p !== '').join(' ') || u.email,
      description: u.description ?? '',
      organisations: this.memberships
        .filter((m) => m.userId === u.id)
        .map((m) => `${this.organizationName(m.organizationId)}: ${m.roles.map((r) => r.name).join(', ') || 'keine Rolle'}`)
        .sort(byName.compare),
    }));
  }
}
