import type Koa from 'koa';
import Router from '@koa/router';
import { bodyParser } from '@koa/bodyparser';
import { z } from 'zod';
import type { Fixture } from './fixture.ts';
import { parseFixture, FixtureError } from './fixture.ts';
import type { Store } from './store.ts';
import { ApiError, badRequest } from './errors.ts';
import type { IssuedTokens } from './identity.ts';
import type { ReleasePublisher } from './update/release-publisher.ts';
import { releaseRequestSchema, RELEASE_BODY_LIMIT } from './update/release-request.ts';

/*
 * Test controls under /__sandbox: reset the data to a fixture, read what the API recorded,
 * make chosen requests fail, answer chosen writes with a bare body, and publish a release on
 * the update endpoint. They exist only when
 * the sandbox was started with --test-controls, and answer only what passes `controlGate`
 * (control-token.ts): loopback callers that are no web page and carry this start's token. No
 * control reads a file: fixtures and releases come in the request's body.
 */

export const CONTROL_PREFIX = '/__sandbox';

const failureSchema = z
  .object({
    /** HTTP method to match, any when absent. */
    method: z.string().toUpperCase().optional(),
    /** Exact request path, or a prefix when it ends with "*". The query string is not compared. */
    path: z.string().startsWith('/'),
    /** Status of the answer; without it (and without drop) the request goes on after the delay. */
    status: z.number().int().min(100).max(599).optional(),
    /** Body of the failing answer; a JSON error record when absent. */
    body: z.unknown().optional(),
    delayMs: z.number().int().min(0).max(120_000).default(0),
    /** Close the connection without an answer. */
    drop: z.boolean().default(false),
    /** How many requests the rule applies to; 0 for every request until the rules are cleared. */
    times: z.number().int().min(0).default(1),
  })
  .strict()
  .refine((r) => !(r.drop && r.status !== undefined), 'a rule either drops the connection or answers with a status');

const eventChangeSchema = z
  .object({ userId: z.number().int().min(0).default(0), name: z.string().optional() })
  .strict();

/*
 * The service may answer a write it has carried out with a success status and a body that
 * says nothing: none at all under "application/json", or text that is no JSON. An answer
 * rule gives the next such answers that shape, after the API has done (and recorded) the write.
 */
const answerSchema = z
  .object({
    /** HTTP method to match, any when absent. */
    method: z.string().toUpperCase().optional(),
    /** Exact request path, or a prefix when it ends with "*". The query string is not compared. */
    path: z.string().startsWith('/'),
    /** A success status only: a refused write is a failure rule's business. */
    status: z.number().int().min(200).max(299),
    /** The body as raw text, sent as it is. */
    body: z.string().default(''),
    /** The announced content type; null sends none. */
    contentType: z.string().nullable().default('application/json'),
    /** How many requests the rule applies to; 0 for every request until the rules are cleared. */
    times: z.number().int().min(0).default(1),
  })
  .strict()
  .refine((r) => !(r.status === 204 && r.body !== ''), 'a 204 answer has no body');

/** A rule as the controls keep it: with the id that removes it and how often it applied. */
type Counted<Rule> = Rule & { id: number; hits: number };

export type FailureRule = Counted<z.infer<typeof failureSchema>>;
export type AnswerRule = Counted<z.infer<typeof answerSchema>>;

/** Rules that apply to the next requests of a method and path, each for its number of times. */
class RequestRules<Rule extends { method?: string; path: string; times: number }> {
  private rules: Counted<Rule>[] = [];
  private nextId = 1;

  constructor(private readonly schema: z.ZodType<Rule>) {}

  add(input: unknown): Counted<Rule> {
    const result = this.schema.safeParse(input);
    if (!result.success) throw badRequest(result.error.issues.map((i) => `${i.path.join('.') || 'rule'}: ${i.message}`).join('; '));
    const rule = { ...result.data, id: this.nextId++, hits: 0 };
    this.rules.push(rule);
    return rule;
  }

  list(): Counted<Rule>[] {
    return this.rules.map((r) => ({ ...r }));
  }

  clear(): void {
    this.rules = [];
  }

  /** Removes one rule; false when there is none with that id (any more). */
  remove(id: number): boolean {
    const before = this.rules.length;
    this.rules = this.rules.filter((r) => r.id !== id);
    return this.rules.length < before;
  }

  /** The rule for this request, counted as used. */
  take(method: string, path: string): Counted<Rule> | undefined {
    const rule = this.rules.find(
      (r) => (r.method === undefined || r.method === method) && (r.path.endsWith('*') ? path.startsWith(r.path.slice(0, -1)) : r.path === path),
    );
    if (!rule) return undefined;
    rule.hits += 1;
    if (rule.times !== 0 && rule.hits >= rule.times) this.rules = this.rules.filter((r) => r !== rule);
    return rule;
  }
}

export class FailureRules extends RequestRules<z.infer<typeof failureSchema>> {
  constructor() {
    super(failureSchema);
  }
}

export class AnswerRules extends RequestRules<z.infer<typeof answerSchema>> {
  constructor() {
    super(answerSchema);
  }
}

/** Applies the failure rules to every request outside the controls and the health check. */
export function failureInjection(rules: FailureRules): Koa.Middleware {
  return async (ctx, next) => {
    if (ctx.path.startsWith(CONTROL_PREFIX) || ctx.path === '/healthz') return next();
    const rule = rules.take(ctx.method, ctx.path);
    if (!rule) return next();
    if (rule.delayMs > 0) await new Promise((resolve) => setTimeout(resolve, rule.delayMs));
    if (rule.drop) {
      ctx.respond = false;
      ctx.req.socket.destroy();
      return;
    }
    if (rule.status === undefined) return next();
    ctx.status = rule.status;
    ctx.body = rule.body !== undefined ? rule.body : { status: rule.status, error: 'injected', message: 'Vom Test erzwungener Fehler.' };
  };
}

/**
 * Applies the answer rules to the requests that the sandbox carried out with a success status
 * (a refused one keeps its answer, and its rule stays for the next). The answer is written as
 * the rule says, past Koa, which would drop the content type of a 204 and choose its own.
 */
export function answerRewriting(rules: AnswerRules): Koa.Middleware {
  return async (ctx, next) => {
    await next();
    if (ctx.path.startsWith(CONTROL_PREFIX) || ctx.status < 200 || ctx.status > 299) return;
    const rule = rules.take(ctx.method, ctx.path);
    if (!rule) return;
    ctx.status = rule.status;
    ctx.respond = false;
    for (const header of ['content-type', 'content-length', 'transfer-encoding']) ctx.res.removeHeader(header);
    const headers: Record<string, string | number> = {};
    if (rule.contentType !== null) headers['content-type'] = rule.contentType;
    if (rule.status !== 204) headers['content-length'] = Buffer.byteLength(rule.body);
    ctx.res.writeHead(rule.status, headers);
    ctx.res.end(rule.status === 204 ? undefined : rule.body);
  };
}

export function createControlRouter(options: {
  store: Store;
  rules: FailureRules;
  answers: AnswerRules;
  issued: IssuedTokens;
  releases: ReleasePublisher;
  startupFixture: () => Fixture;
}): Router {
  const { store, rules, answers, issued, releases } = options;
  const router = new Router({ prefix: CONTROL_PREFIX });

  const fixtureBody = bodyParser({ enableTypes: ['json'], jsonLimit: '10mb' });
  // A release comes inline as base64: a program file with its user interface is larger.
  const releaseBody = bodyParser({ enableTypes: ['json'], jsonLimit: RELEASE_BODY_LIMIT });
  router.use((ctx, next) => (ctx.path === `${CONTROL_PREFIX}/update-release` ? releaseBody : fixtureBody)(ctx, next));

  const body = (ctx: Koa.Context) => ((ctx.request as unknown as { body?: unknown }).body ?? {}) as Record<string, unknown>;

  /** Body `{}` restores the fixture the sandbox started with, `{ "fixture": {...} }` loads that one. */
  router.post('/reset', (ctx) => {
    const given = body(ctx)['fixture'];
    let fixture: Fixture;
    try {
      fixture = given === undefined ? options.startupFixture() : parseFixture(given);
    } catch (error) {
      if (error instanceof FixtureError) throw badRequest(error.message);
      throw error;
    }
    store.load(fixture);
    rules.clear();
    answers.clear();
    releases.withdraw();
    ctx.status = 204;
  });

  /** Body `{ "userId": n }` revokes that user's tokens, `{}` everybody's: refreshes fail, access tokens get 401. */
  router.post('/revoke-tokens', async (ctx) => {
    const userId = body(ctx)['userId'];
    if (userId !== undefined && !(Number.isInteger(userId) && (userId as number) > 0)) throw badRequest('userId must be a user id');
    await issued.revoke(userId === undefined ? undefined : String(userId));
    ctx.status = 204;
  });

  /**
   * Changes an event as the service's own processes do, writing the same journal entries:
   * `close` and `abort` end it (its journal closes), `rename` gives it `name`. `userId` names
   * the participant who made the change; 0 or absent: nobody (an abort through the API).
   */
  router.post('/events/:eventId/:change', (ctx) => {
    const eventId = Number(ctx.params['eventId']);
    if (!Number.isSafeInteger(eventId) || eventId <= 0) throw badRequest('eventId must be an event id');
    const parsed = eventChangeSchema.safeParse(body(ctx));
    if (!parsed.success) throw badRequest(parsed.error.issues.map((i) => i.message).join('; '));
    const { userId, name } = parsed.data;
    switch (ctx.params['change']) {
      case 'close':
        ctx.body = store.eventView(store.closeEvent(eventId, userId));
        break;
      case 'abort':
        ctx.body = store.eventView(store.abortEvent(eventId, userId));
        break;
      case 'rename':
        if (name === undefined) throw badRequest('rename needs a name');
        ctx.body = store.eventView(store.renameEvent(eventId, name, userId));
        break;
      default:
        throw badRequest('the change is close, abort or rename');
    }
  });

  /** Publishes a release on the update endpoint, signed with the release-signing key; see release-request.ts. */
  router.post('/update-release', async (ctx) => {
    const parsed = releaseRequestSchema.safeParse(body(ctx));
    if (!parsed.success) throw badRequest(parsed.error.issues.map((i) => `${i.path.join('.') || 'release'}: ${i.message}`).join('; '));
    ctx.status = 201;
    ctx.body = await releases.publish(parsed.data);
  });

  /** The update endpoint answers 204 again (no update). */
  router.delete('/update-release', (ctx) => {
    releases.withdraw();
    ctx.status = 204;
  });

  router.get('/recorded', (ctx) => {
    ctx.body = store.recorded;
  });

  router.get('/failures', (ctx) => {
    ctx.body = rules.list();
  });

  router.post('/failures', (ctx) => {
    ctx.status = 201;
    ctx.body = rules.add(body(ctx));
  });

  router.delete('/failures', (ctx) => {
    rules.clear();
    ctx.status = 204;
  });

  router.delete('/failures/:id', (ctx) => {
    if (!rules.remove(Number(ctx.params['id']))) throw new ApiError(404, 'not_found', 'no failure rule with this id');
    ctx.status = 204;
  });

  router.post('/answers', (ctx) => {
    ctx.status = 201;
    ctx.body = answers.add(body(ctx));
  });

  router.delete('/answers', (ctx) => {
    answers.clear();
    ctx.status = 204;
  });

  return router;
}
