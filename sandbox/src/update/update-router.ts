import type Koa from 'koa';
import Router from '@koa/router';
import { ApiError, notFound } from '../errors.ts';
import type { PublishedRelease, ReleasePublisher } from './release-publisher.ts';
import { MANIFEST_PATH, UPDATE_PREFIX } from './update-paths.ts';

/** The manifest as published, or the status a test asked for instead of it. */
function answerManifest(ctx: Koa.Context, release: PublishedRelease | undefined): void {
  const status = release?.manifestStatus ?? 204;
  if (status === 204) {
    ctx.status = 204;
    return;
  }
  if (status >= 300) throw new ApiError(status, 'injected', 'Vom Test erzwungene Antwort des Update-Servers.');
  ctx.status = status;
  ctx.set('Cache-Control', 'no-store');
  ctx.body = release!.manifest;
}

/** Headers with the whole length, then half the body, then the end of the connection. */
function sendTruncated(ctx: Koa.Context, bytes: Buffer): void {
  ctx.status = 200;
  ctx.respond = false;
  ctx.res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': String(bytes.length) });
  ctx.res.write(bytes.subarray(0, bytes.length >> 1));
  // end() rather than destroy(): what was written still goes out before the close.
  ctx.res.socket?.end();
}

/**
 * The update endpoint as the program's updater sees it: a static manifest, 204 while nothing
 * is published, and the published release file with its Content-Length.
 */
export function createUpdateRouter(publisher: ReleasePublisher): Router {
  const router = new Router({ prefix: UPDATE_PREFIX });

  router.get(MANIFEST_PATH.slice(UPDATE_PREFIX.length), (ctx) => answerManifest(ctx, publisher.current));

  router.get('/releases/:version/:name', (ctx) => {
    const release = publisher.current;
    if (!release || release.path !== ctx.path) throw notFound();
    if (release.truncate) return sendTruncated(ctx, release.bytes);
    ctx.type = 'application/octet-stream';
    ctx.set('Content-Disposition', `attachment; filename="${release.name}"`);
    ctx.body = release.bytes;
  });

  return router;
}
