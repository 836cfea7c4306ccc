import type GeoJSONVT from 'geojson-vt';
import type { LegacyTile } from 'geojson-vt';
import { SHORTBREAD_LAYERS, type DemoGeography, type ShortbreadLayer } from './demo-geography.ts';

export const MAX_ZOOM = 14;
const EXTENT = 4096;
/** Tiles kept encoded; the ocean alone covers millions of tiles at the highest zoom levels. */
const KEPT_TILES = 2000;
/** Carries each feature's lowest zoom level through the tiler; never written into a tile. */
const MINZOOM_TAG = '__minzoom';

/**
 * Mapbox vector tiles of the demo map (xyz scheme, zoom 0 to 14), cut with geojson-vt and
 * encoded with vt-pbf. The tiler and the encoder load on the first request, so that a start of
 * the sandbox pays nothing for them.
 */
export class VectorTiles {
  private indexes: Promise<Map<ShortbreadLayer, GeoJSONVT>> | undefined;
  private readonly encoded = new Map<string, Uint8Array | null>();

  constructor(private readonly geography: () => DemoGeography) {}

  /** Whether z/x/y names a tile of the scheme at all. */
  static exists(z: number, x: number, y: number): boolean {
    const size = 2 ** z;
    return Number.isInteger(z) && z >= 0 && z <= MAX_ZOOM && Number.isInteger(x) && Number.isInteger(y) && x >= 0 && y >= 0 && x < size && y < size;
  }

  /** The encoded tile, or null when no feature of the demo map reaches it. */
  async tile(z: number, x: number, y: number): Promise<Uint8Array | null> {
    const key = `${z}/${x}/${y}`;
    const kept = this.encoded.get(key);
    if (kept !== undefined) return kept;
    const tile = await this.encode(z, x, y);
    if (this.encoded.size >= KEPT_TILES) this.encoded.delete(this.encoded.keys().next().value!);
    this.encoded.set(key, tile);
    return tile;
  }

  private async encode(z: number, x: number, y: number): Promise<Uint8Array | null> {
    const [indexes, { fromGeojsonVt }] = await Promise.all([this.loadIndexes(), import('@maplibre/vt-pbf')]);
    const layers: Record<string, LegacyTile> = {};
    for (const [name, index] of indexes) {
      const features = (index.getTile(z, x, y)?.features ?? [])
        .filter((f) => (f.tags?.[MINZOOM_TAG] as number) <= z)
        .map((f) => ({ ...f, tags: withoutMinzoom(f.tags) }));
      if (features.length > 0) layers[name] = { features };
    }
    if (Object.keys(layers).length === 0) return null;
    return fromGeojsonVt(layers as Parameters<typeof fromGeojsonVt>[0], { version: 2, extent: EXTENT });
  }

  private loadIndexes(): Promise<Map<ShortbreadLayer, GeoJSONVT>> {
    this.indexes ??= import('geojson-vt').then(({ default: GeoJSONVT }) => {
      const geography = this.geography();
      const indexes = new Map<ShortbreadLayer, GeoJSONVT>();
      for (const name of SHORTBREAD_LAYERS) {
        const features = geography[name].map(({ geometry, properties, minzoom }) => ({
          type: 'Feature' as const,
          geometry,
          properties: { ...properties, [MINZOOM_TAG]: minzoom },
        }));
        if (features.length === 0) continue;
        indexes.set(name, new GeoJSONVT({ type: 'FeatureCollection', features }, { maxZoom: MAX_ZOOM, extent: EXTENT, buffer: 64 }));
      }
      return indexes;
    });
    return this.indexes;
  }
}

function withoutMinzoom(tags: Record<string, unknown> | null): Record<string, unknown> {
  const { [MINZOOM_TAG]: _minzoom, ...rest } = tags ?? {};
  return rest;
}
