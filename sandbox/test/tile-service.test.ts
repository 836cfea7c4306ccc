import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, it } from 'node:test';
import { VectorTile } from '@mapbox/vector-tile';
import { loadImage } from '@napi-rs/canvas';
import { PbfReader } from 'pbf';
import { sandboxRoot } from '../src/settings.ts';
import { sandboxForThisFile } from './support.ts';

/** The xyz tile that holds a point. */
function tileAt(z: number, longitude: number, latitude: number): [number, number, number] {
  const n = 2 ** z;
  const lat = (latitude * Math.PI) / 180;
  const x = Math.floor(((longitude + 180) / 360) * n);
  const y = Math.floor(((1 - Math.log(Math.tan(lat) + 1 / Math.cos(lat)) / Math.PI) / 2) * n);
  return [z, x, y];
}

/** Reads a glyph set as MapLibre does: glyphs → fontstack → glyph. */
function readGlyphs(body: Buffer): Map<number, { width: number; height: number; bitmap: Uint8Array; advance: number }> {
  const glyphs = new Map();
  new PbfReader(body).readFields((tag, _, stacks) => {
    if (tag !== 1) return;
    stacks.readMessage((stackTag, __, stack) => {
      if (stackTag !== 3) return;
      const glyph = stack.readMessage(
        (field, g: Record<string, unknown>, pbf) => {
          if (field === 1) g['id'] = pbf.readVarint();
          else if (field === 2) g['bitmap'] = pbf.readBytes();
          else if (field === 3) g['width'] = pbf.readVarint();
          else if (field === 4) g['height'] = pbf.readVarint();
          else if (field === 7) g['advance'] = pbf.readVarint();
        },
        {} as Record<string, unknown>,
      );
      glyphs.set(glyph['id'], glyph);
    }, undefined);
  }, undefined);
  return glyphs;
}

describe('the map tile service', async () => {
  const sandbox = await sandboxForThisFile({ fixture: path.join(sandboxRoot, 'fixtures', 'demo.json') });
  const get = async (url: string, status = 200) => {
    const answer = await sandbox.request('GET', url);
    assert.equal(answer.status, status, `${url}: ${answer.text.slice(0, 200)}`);
    assert.equal(answer.headers['access-control-allow-origin'], '*', `${url} is open to every origin`);
    return answer;
  };

  it('serves what both style documents point to', async () => {
    for (const name of ['colorful', 'graybeard']) {
      const style = (await get(`/assets/styles/${name}/style.json`)).json();
      const source = style.sources['versatiles-shortbread'];
      assert.deepEqual([source.tiles, source.maxzoom], [[`${sandbox.serviceUrl}/tiles/osm/{z}/{x}/{y}`], 14]);
      const fonts = new Set(style.layers.flatMap((l: { layout?: { 'text-font'?: string[] } }) => l.layout?.['text-font'] ?? []));
      assert.deepEqual([...fonts].sort(), ['noto_sans_bold', 'noto_sans_regular']);
      for (const font of fonts) await get(style.glyphs.replace('{fontstack}', font).replace('{range}', '0-255'));
      const [sprite] = style.sprite;
      assert.equal(sprite.id, 'basics');
      for (const suffix of ['.json', '.png', '@2x.json', '@2x.png']) await get(`${sprite.url}${suffix}`);
      await get(source.tiles[0].replace('{z}/{x}/{y}', tileAt(14, 6.080968, 50.862552).join('/')));
    }
  });

  it('cuts Shortbread tiles of the demo area, and answers no content outside it', async () => {
    const cases = [
      { at: tileAt(14, 6.080968, 50.862552), layers: ['buildings', 'land', 'place_labels', 'street_labels', 'streets', 'water_lines', 'water_polygons'] },
      { at: tileAt(14, 6.0839, 50.7753), layers: ['buildings', 'land', 'streets'] },
      { at: tileAt(0, 6.08, 50.86), layers: ['boundaries', 'ocean'] },
    ];
    for (const { at, layers } of cases) {
      const answer = await get(`/tiles/osm/${at.join('/')}`);
      assert.equal(answer.headers['content-type'], 'application/x-protobuf');
      const tile = new VectorTile(new PbfReader(answer.body));
      for (const layer of layers) assert.ok(tile.layers[layer]?.length, `tile ${at.join('/')} has ${layer}`);
    }

    const mitte = new VectorTile(new PbfReader((await get(`/tiles/osm/${tileAt(14, 6.080968, 50.862552).join('/')}`)).body));
    const properties = (layer: string) => Array.from({ length: mitte.layers[layer]!.length }, (_, i) => mitte.layers[layer]!.feature(i).properties);
    assert.ok(properties('streets').some((p) => p['kind'] === 'residential'));
    assert.ok(properties('streets').some((p) => p['kind'] === 'tertiary'));
    assert.ok(properties('street_labels').some((p) => p['name_de'] === 'Kohlscheider Straße'));
    assert.ok(properties('place_labels').some((p) => p['kind'] === 'suburb' && p['name'] === 'Straß'));

    const atSea = await get(`/tiles/osm/${tileAt(14, -30, 0).join('/')}`, 204);
    assert.equal(atSea.body.length, 0);
    await get('/tiles/osm/15/0/0', 404);
    await get('/tiles/osm/2/4/0', 404);
  });

  it('draws the glyphs of German text, and answers other ranges empty', async () => {
    for (const font of ['noto_sans_regular', 'noto_sans_bold', 'noto_sans_bold,noto_sans_regular']) {
      const glyphs = readGlyphs((await get(`/assets/glyphs/${encodeURIComponent(font)}/0-255.pbf`)).body);
      for (const character of ['a', 'ü', 'ß', 'Ä']) {
        const glyph = glyphs.get(character.codePointAt(0)!);
        assert.ok(glyph && glyph.width > 0 && glyph.advance > 0, `${font} has ${character}`);
        assert.equal(glyph.bitmap.length, (glyph.width + 6) * (glyph.height + 6), 'the bitmap has the 3-pixel border');
        assert.ok(glyph.bitmap.some((v) => v > 192), 'the glyph has an inside');
      }
    }
    assert.ok(readGlyphs((await get('/assets/glyphs/noto_sans_regular/256-511.pbf')).body).get(0x131), 'ı');
    assert.ok(readGlyphs((await get('/assets/glyphs/noto_sans_regular/8192-8447.pbf')).body).get(0x20ac), '€');
    assert.equal(readGlyphs((await get('/assets/glyphs/noto_sans_regular/512-767.pbf')).body).size, 0);
    await get('/assets/glyphs/comic_sans/0-255.pbf', 404);
    await get('/assets/glyphs/noto_sans_regular/0-511.pbf', 404);
  });

  it('has a sprite sheet whose index fits its image, twice as large at pixel ratio 2', async () => {
    const sizes = [];
    for (const [suffix, pixelRatio] of [['', 1], ['@2x', 2]] as const) {
      const index = (await get(`/assets/sprites/basics/sprites${suffix}.json`)).json() as Record<string, { x: number; y: number; width: number; height: number; pixelRatio: number }>;
      const image = await loadImage((await get(`/assets/sprites/basics/sprites${suffix}.png`)).body);
      assert.ok(Object.keys(index).includes('icon-fire_station'));
      for (const [name, icon] of Object.entries(index)) {
        assert.equal(icon.pixelRatio, pixelRatio, name);
        assert.ok(icon.x >= 0 && icon.y >= 0 && icon.x + icon.width <= image.width && icon.y + icon.height <= image.height, `${name} lies inside the sheet`);
      }
      sizes.push([image.width, image.height]);
    }
    assert.deepEqual(sizes[1], sizes[0]!.map((d) => d * 2));
  });

  it('fails while the test controls say so, with a status the page can read, and recovers', async () => {
    const tile = `/tiles/osm/${tileAt(14, 6.080968, 50.862552).join('/')}`;
    await sandbox.failNext({ path: '/api/v1/user', status: 500, times: 0 });
    await sandbox.failTileService();
    for (const url of [tile, '/assets/styles/colorful/style.json', '/assets/glyphs/noto_sans_regular/0-255.pbf']) await get(url, 503);
    await sandbox.restoreTileService();
    await get(tile);
    await get('/assets/styles/colorful/style.json');
    assert.equal((await sandbox.request('GET', '/api/v1/user')).status, 500, 'other rules stay');
    await sandbox.clearFailures();
  });
});
