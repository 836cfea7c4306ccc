import { createHash } from 'node:crypto';
import path from 'node:path';
import type Koa from 'koa';
import Router from '@koa/router';
import { ApiError } from '../errors.ts';
import { AssetCache } from './asset-cache.ts';
import { demoGeography } from './demo-geography.ts';
import { GlyphRanges } from './glyph-ranges.ts';
import type { LonLat } from './geometry.ts';
import { MapStyles } from './map-styles.ts';
import { SpriteSheet } from './sprite-sheet.ts';
import { VectorTiles } from './vector-tiles.ts';

/*
 * The map's tile service, on the sandbox's own origin as the public VersaTiles service lays it
 * out: style documents, glyphs and the sprite under /assets, vector tiles under /tiles/osm. The
 * map renderer fetches these from the page itself, so they are open to every origin.
 */

const PREFIXES = ['/assets/', '/tiles/'];
/** Tiles, glyphs and sprites change only with the sandbox's code; the style documents are checked each time. */
const LASTING = 'public, max-age=3600';
const CHECKED = 'no-cache';

export function isTileServicePath(requestPath: string): boolean {
  return PREFIXES.some((prefix) => requestPath.startsWith(prefix));
}

/**
 * Sets the CORS header on every answer of the tile service, also on errors and on the failures
 * the test controls inject (this runs before them), so that the page can read their status.
 */
export function tileServiceCors(): Koa.Middleware {
  return async (ctx, next) => {
    if (!isTileServicePath(ctx.path)) return next();
    ctx.set('Access-Control-Allow-Origin', '*');
    if (ctx.method === 'OPTIONS' && ctx.get('access-control-request-method')) {
      ctx.set('Access-Control-Allow-Methods', 'GET, HEAD');
      ctx.set('Access-Control-Max-Age', '600');
      ctx.status = 204;
      return;
    }
    await next();
  };
}

/** Answers `body` with its ETag, or 304 when the caller has it already. */
function send(ctx: Koa.Context, type: string, body: Buffer | Uint8Array | string, cacheControl: string): void {
  ctx.set('Cache-Control', cacheControl);
  ctx.etag = createHash('sha256').update(body).digest('base64url').slice(0, 27);
  if (ctx.fresh) {
    ctx.status = 304;
    return;
  }
  ctx.type = type;
  ctx.body = typeof body === 'string' ? body : Buffer.from(body.buffer, body.byteOffset, body.byteLength);
}

const notFound = () => new ApiError(404, 'not_found', 'Nicht gefunden.');

export function createTileServiceRouter(options: { serviceUrl: string; stateDir: string; unitPositions: LonLat[] }): Router {
  const cache = new AssetCache(path.join(options.stateDir, 'map-assets'));
  const styles = new MapStyles(options.serviceUrl);
  const glyphs = new GlyphRanges(cache);
  const sprites = new SpriteSheet(cache);
  const tiles = new VectorTiles(() => demoGeography(options.unitPositions));
  const router = new Router();

  router.get('/assets/styles/:name/style.json', async (ctx) => {
    const name = ctx.params['name']!;
    if (!MapStyles.isStyleName(name)) throw notFound();
    send(ctx, 'application/json', await styles.document(name), CHECKED);
  });

  router.get('/assets/glyphs/:fontstack/:range', async (ctx) => {
    const range = /^(\d+)-(\d+)\.pbf$/.exec(ctx.params['range']!);
    const start = Number(range?.[1]);
    if (!range || Number(range[2]) !== start + 255) throw notFound();
    const glyphSet = await glyphs.range(ctx.params['fontstack']!, start);
    if (!glyphSet) throw notFound();
    send(ctx, 'application/x-protobuf', glyphSet, LASTING);
  });

  router.get('/assets/sprites/basics/:file', async (ctx) => {
    const file = await sprites.file(ctx.params['file']!);
    if (!file) throw notFound();
    send(ctx, ctx.params['file']!.endsWith('.png') ? 'image/png' : 'application/json', file, LASTING);
  });

  router.get('/tiles/osm/:z/:x/:y', async (ctx) => {
    const [z, x, y] = ['z', 'x', 'y'].map((name) => (/^\d{1,6}$/.test(ctx.params[name]!) ? Number(ctx.params[name]) : NaN)) as [number, number, number];
    if (!VectorTiles.exists(z, x, y)) throw notFound();
    const tile = await tiles.tile(z, x, y);
    if (!tile) {
      // No content: the renderer draws an empty tile without complaint.
      ctx.set('Cache-Control', LASTING);
      ctx.status = 204;
      return;
    }
    send(ctx, 'application/x-protobuf', tile, LASTING);
  });

  return router;
}
