import Router, { type RouterContext } from '@koa/router';
import { bodyParser } from '@koa/bodyparser';
import { z } from 'zod';
import { ApiError, badRequest, forbidden, notFound } from './errors.ts';
import { rolesAllow, type Method, type ServiceName, type TokenCheck } from './access.ts';
import type { EventFilter, Store } from './store.ts';

/*
 * The REST API under /api/v1. Every request needs a valid bearer token; organisation-scoped
 * requests also need the role that the table below names, checked with the client's own rule:
 *
 *   organisation's quick actions        alarm post       alarm, tag trigger     alarm post
 *   events, open events, one event,     event get        units, unit categories unit get
 *   severities                                           users, one user,       user get
 *   journal, journal categories         journal get      labels
 *   journal lock PUT / DELETE           journal put / delete
 *   new journal entry                   journal post
 *
 * The quick actions are read with the right to set them off ("alarm" with "post"), the same rule
 * that opens their screen, so everybody who may open the screen may also read its list.
 *
 * One user of an organisation is also readable by every member of that organisation, since the
 * journal names the lock holder to everybody who may take the lock over.
 */

export interface ApiState {
  userId: number;
}

type Context = RouterContext<ApiState>;

const positiveInt = z.number().int().positive();

const userSettingsSchema = z
  .record(z.string(), z.unknown())
  .refine(
    (s) => s['defaultOrganizationId'] === undefined || (Number.isInteger(s['defaultOrganizationId']) && (s['defaultOrganizationId'] as number) >= 0),
    'defaultOrganizationId must be a whole number (0 for none)',
  );

const templateAlarmSchema = z
  .object({ alarmResourceTemplateID: positiveInt, organizationID: positiveInt })
  .strict();

const resourcesAlarmSchema = z
  .object({
    alarmResources: z
      .object({
        allUsers: z.boolean(),
        labels: z.array(positiveInt),
        scenarios: z.array(positiveInt),
        unitExternalIDs: z.array(z.string()),
        users: z.array(positiveInt),
        units: z.array(positiveInt).min(1, 'units must name at least one unit'),
      })
      .strict(),
    message: z.string().min(1, 'message must not be empty').max(960),
    organizationID: positiveInt,
    eventID: positiveInt.optional(),
    eventName: z.string().max(128).optional(),
    eventSeverityLevel: z.number().int().optional(),
  })
  .strict()
  .refine((a) => (a.eventID === undefined) !== (a.eventName === undefined), 'exactly one of eventID and eventName must be given')
  .refine((a) => a.eventName === undefined || a.eventName.trim() !== '', 'eventName must not be blank');

const newEntrySchema = z
  .object({
    journalId: positiveInt,
    categoryId: z.number().int().nonnegative(),
    text: z.string().min(1, 'text must not be empty'),
    location: z.string().optional(),
    attachment: z.string().optional(),
    customTime: z.iso.datetime({ offset: true }).optional(),
  })
  .strict();

function parseBody<T>(schema: z.ZodType<T>, body: unknown): T {
  const result = schema.safeParse(body);
  if (!result.success) {
    throw badRequest(result.error.issues.map((i) => `${i.path.join('.') || 'body'}: ${i.message}`).join('; '));
  }
  return result.data;
}

/** A decimal identifier from the path or the query string. */
function idParam(name: string, value: unknown): number {
  if (typeof value !== 'string' || !/^\d+$/.test(value) || Number(value) === 0 || !Number.isSafeInteger(Number(value))) {
    throw badRequest(`${name} must be a positive decimal number`);
  }
  return Number(value);
}

function queryId(ctx: Context, name: string): number {
  return idParam(name, ctx.query[name]);
}

function queryNumber(ctx: Context, name: string, fallback: number, min: number, max: number): number {
  const raw = ctx.query[name];
  if (raw === undefined) return fallback;
  if (typeof raw !== 'string' || !/^\d+$/.test(raw) || Number(raw) < min || Number(raw) > max) {
    throw badRequest(`${name} must be a whole number from ${min} to ${max}`);
  }
  return Number(raw);
}

function queryWord<T extends string>(ctx: Context, name: string, words: readonly T[], fallback: T): T {
  const raw = ctx.query[name];
  if (raw === undefined) return fallback;
  if (typeof raw !== 'string' || !words.includes(raw as T)) throw badRequest(`${name} must be one of ${words.join(', ')}`);
  return raw as T;
}

function requireJson(ctx: Context): unknown {
  if (!ctx.is('application/json')) throw new ApiError(415, 'unsupported_media_type', 'Content-Type must be application/json');
  return (ctx.request as unknown as { body: unknown }).body;
}

export function createApiRouter(store: Store, verifyToken: (token: string) => Promise<TokenCheck>): Router<ApiState> {
  const router = new Router<ApiState>({ prefix: '/api/v1' });

  const requireAccess = (ctx: Context, organizationId: number, service: ServiceName, method: Method) => {
    if (!store.organizationExists(organizationId) || !rolesAllow(store.rolesOf(ctx.state.userId), service, [method], organizationId)) {
      throw forbidden(`Keine Berechtigung "${service}" "${method}" in Organisation ${organizationId}.`);
    }
  };

  router.use(async (ctx, next) => {
    const header = ctx.get('authorization');
    const match = /^Bearer ([A-Za-z0-9._~+/-]+=*)$/.exec(header);
    if (!match) {
      ctx.set('WWW-Authenticate', 'Bearer realm="tarnwell"');
      throw new ApiError(401, 'unauthorized', 'Anmeldung erforderlich.');
    }
    const check = await verifyToken(match[1]!);
    if (!check.ok || !store.user(check.userId)) {
      ctx.set('WWW-Authenticate', 'Bearer realm="tarnwell", error="invalid_token"');
      throw new ApiError(401, 'invalid_token', 'Das Zugriffstoken ist ungültig oder abgelaufen.');
    }
    ctx.state.userId = check.userId;
    await next();
  });
  router.use(bodyParser({ enableTypes: ['json'], jsonLimit: '256kb', encoding: 'utf-8' }));

  // ---- user and access ----------------------------------------------------------------------

  router.get('/user', (ctx) => {
    ctx.body = store.userView(store.user(ctx.state.userId)!);
  });

  router.get('/user-settings', (ctx) => {
    ctx.body = store.settingsOf(ctx.state.userId);
  });

  router.put('/user-settings', (ctx) => {
    const settings = parseBody(userSettingsSchema, requireJson(ctx));
    const organizationId = settings['defaultOrganizationId'] as number | undefined;
    if (organizationId !== undefined && organizationId !== 0 && !store.isMember(ctx.state.userId, organizationId)) {
      throw badRequest(`defaultOrganizationId ${organizationId} is no organisation of the user`);
    }
    ctx.body = store.writeSettings(ctx.state.userId, settings);
  });

  router.get('/users', (ctx) => {
    const organizationId = queryId(ctx, 'organization');
    requireAccess(ctx, organizationId, 'user', 'get');
    ctx.body = store.usersInOrganization(organizationId).map((user) => store.userView(user));
  });

  router.get('/user/:userId', (ctx) => {
    const userId = idParam('userId', ctx.params['userId']);
    const organizationId = queryId(ctx, 'organization');
    if (!store.isMember(ctx.state.userId, organizationId)) throw forbidden(`Kein Mitglied der Organisation ${organizationId}.`);
    const user = store.usersInOrganization(organizationId).find((u) => u.id === userId);
    if (!user) throw notFound(`Teilnehmer ${userId} gibt es in Organisation ${organizationId} nicht.`);
    ctx.body = store.userView(user);
  });

  router.get('/rbac/user', (ctx) => {
    ctx.body = { roles: store.rolesOf(ctx.state.userId) };
  });

  // ---- organisation resources ---------------------------------------------------------------

  router.get('/organizations', (ctx) => {
    ctx.body = store.organizationsOf(ctx.state.userId);
  });

  router.get('/organization/:organizationId/quick-actions', (ctx) => {
    const organizationId = idParam('organizationId', ctx.params['organizationId']);
    requireAccess(ctx, organizationId, 'alarm', 'post');
    ctx.body = store.quickActions(organizationId);
  });

  router.get('/events/open', (ctx) => {
    const organizationId = queryId(ctx, 'organization');
    requireAccess(ctx, organizationId, 'event', 'get');
    ctx.body = store.openEvents(organizationId);
  });

  router.get('/events/severities', (ctx) => {
    const organizationId = queryId(ctx, 'organizationID');
    requireAccess(ctx, organizationId, 'event', 'get');
    ctx.body = store.severities(organizationId);
  });

  router.get('/events', (ctx) => {
    const organizationId = queryId(ctx, 'organization');
    queryWord(ctx, 'type', ['all'] as const, 'all');
    const filter = queryWord<EventFilter>(ctx, 'filter', ['open', 'closed'], 'open');
    const limit = queryNumber(ctx, 'limit', 10, 1, 100);
    const offset = queryNumber(ctx, 'offset', 0, 0, Number.MAX_SAFE_INTEGER);
    requireAccess(ctx, organizationId, 'event', 'get');
    ctx.body = store.eventPage(organizationId, filter, limit, offset);
  });

  router.get('/event/:eventId', (ctx) => {
    const event = store.event(idParam('eventId', ctx.params['eventId']));
    if (!event) throw notFound('Das Ereignis gibt es nicht.');
    requireAccess(ctx, event.organizationId, 'event', 'get');
    ctx.body = store.eventView(event);
  });

  router.get('/units', (ctx) => {
    const organizationId = queryId(ctx, 'organization');
    requireAccess(ctx, organizationId, 'unit', 'get');
    ctx.body = { units: store.units(organizationId) };
  });

  router.get('/unit/categories', (ctx) => {
    const organizationId = queryId(ctx, 'organization_id');
    requireAccess(ctx, organizationId, 'unit', 'get');
    ctx.body = { unitCategories: store.unitCategories(organizationId) };
  });

  router.get('/labels', (ctx) => {
    const organizationId = queryId(ctx, 'organization');
    const type = queryWord(ctx, 'type', ['all', 'normal', 'smart'] as const, 'all');
    requireAccess(ctx, organizationId, 'user', 'get');
    ctx.body = { labels: store.labels(organizationId, type) };
  });

  router.post('/alarm', (ctx) => {
    const body = requireJson(ctx);
    if (typeof body !== 'object' || body === null || Array.isArray(body)) throw badRequest('body must be an alarm object');
    const isTemplate = 'alarmResourceTemplateID' in body;
    const isResources = 'alarmResources' in body;
    if (isTemplate === isResources) {
      throw badRequest('an alarm names either alarmResourceTemplateID (template form) or alarmResources (resources form)');
    }
    if (isTemplate) {
      const alarm = parseBody(templateAlarmSchema, body);
      requireAccess(ctx, alarm.organizationID, 'alarm', 'post');
      const recorded = store.alarmFromTemplate(ctx.state.userId, alarm);
      ctx.status = 201;
      ctx.body = { id: recorded.id, eventID: recorded.eventId };
    } else {
      const alarm = parseBody(resourcesAlarmSchema, body);
      requireAccess(ctx, alarm.organizationID, 'alarm', 'post');
      const recorded = store.alarmUnits(ctx.state.userId, alarm);
      ctx.status = 201;
      ctx.body = { id: recorded.id, eventID: recorded.eventId };
    }
  });

  router.post('/tags/:tagId/trigger', (ctx) => {
    const tag = store.tag(idParam('tagId', ctx.params['tagId']));
    const body = requireJson(ctx);
    if (typeof body !== 'object' || body === null || Array.isArray(body)) throw badRequest('body must be a JSON object');
    if (!tag) throw notFound('Den Tag gibt es nicht.');
    requireAccess(ctx, tag.organizationId, 'alarm', 'post');
    store.triggerTag(ctx.state.userId, tag.id);
    ctx.status = 202;
    ctx.body = {};
  });

  // ---- journals -----------------------------------------------------------------------------

  const journalFor = (ctx: Context, method: Method) => {
    const journal = store.journal(idParam('journalId', ctx.params['journalId']));
    if (!journal) throw notFound('Das Einsatztagebuch gibt es nicht.');
    requireAccess(ctx, store.event(journal.eventId)!.organizationId, 'journal', method);
    return journal;
  };

  router.get('/journal/journals', (ctx) => {
    const eventId = queryId(ctx, 'event_id');
    const event = store.event(eventId);
    if (!event) throw notFound('Das Ereignis gibt es nicht.');
    requireAccess(ctx, event.organizationId, 'journal', 'get');
    ctx.body = store.journalView(store.journalOfEvent(eventId)!);
  });

  router.get('/journal/categories', (ctx) => {
    const organizationId = queryId(ctx, 'organization_id');
    requireAccess(ctx, organizationId, 'journal', 'get');
    ctx.body = { categories: store.journalCategories(organizationId) };
  });

  router.put('/journal/journals/:journalId/lock', (ctx) => {
    const journal = journalFor(ctx, 'put');
    ctx.body = store.journalView(store.lockJournal(journal.id, ctx.state.userId));
  });

  router.delete('/journal/journals/:journalId/lock', (ctx) => {
    const journal = journalFor(ctx, 'delete');
    ctx.body = store.journalView(store.unlockJournal(journal.id, ctx.state.userId));
  });

  router.post('/journal/journals/:journalId/entries', (ctx) => {
    const journal = journalFor(ctx, 'post');
    const entry = parseBody(newEntrySchema, requireJson(ctx));
    const created = store.addEntry(journal.id, ctx.state.userId, entry);
    ctx.status = 201;
    ctx.body = store.journalView(journal).entryList.entries.find((e) => e.id === created.id);
  });

  return router;
}
