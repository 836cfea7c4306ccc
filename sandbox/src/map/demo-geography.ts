import type { Feature, Geometry, GeoJsonProperties, Position } from 'geojson';
import { ellipse, offset, rectangle, ring, type LonLat } from './geometry.ts';

/*
 * A small, made-up map of the country around Aachen and Herzogenrath, where the demo units
 * stand, in the layers and properties of the Shortbread schema: enough land use, water, roads
 * with German names, buildings and place names for the units screen to look like a map. It is
 * not OpenStreetMap data; shapes and places are only roughly where the real ones are.
 */

export const SHORTBREAD_LAYERS = [
  'ocean',
  'water_polygons',
  'water_lines',
  'land',
  'buildings',
  'streets',
  'street_labels',
  'boundaries',
  'place_labels',
] as const;

export type ShortbreadLayer = (typeof SHORTBREAD_LAYERS)[number];

/** A feature of the demo map with the lowest zoom level whose tiles carry it. */
export interface DemoFeature extends Feature<Geometry, GeoJsonProperties> {
  minzoom: number;
}

export type DemoGeography = Record<ShortbreadLayer, DemoFeature[]>;

function feature(minzoom: number, geometry: Geometry, properties: Record<string, string | number | boolean> = {}): DemoFeature {
  return { type: 'Feature', geometry, properties, minzoom };
}

const line = (points: LonLat[]): Geometry => ({ type: 'LineString', coordinates: points });
const polygon = (outer: Position[]): Geometry => ({ type: 'Polygon', coordinates: [outer] });
const point = (at: LonLat): Geometry => ({ type: 'Point', coordinates: at });
const names = (name: string) => ({ name, name_de: name, name_en: name });

/** Zoom levels from which the Shortbread tiles carry a road of that kind, and its label. */
const STREET_ZOOMS: Record<string, { street: number; label: number }> = {
  motorway: { street: 5, label: 10 },
  trunk: { street: 6, label: 10 },
  primary: { street: 8, label: 10 },
  secondary: { street: 9, label: 11 },
  tertiary: { street: 10, label: 12 },
  unclassified: { street: 12, label: 13 },
  residential: { street: 12, label: 13 },
  service: { street: 13, label: 14 },
  track: { street: 13, label: 14 },
  footway: { street: 14, label: 14 },
  rail: { street: 8, label: 14 },
};

interface Road {
  kind: string;
  name?: string;
  ref?: string;
  points: LonLat[];
}

const ROADS: Road[] = [
  { kind: 'motorway', ref: 'A 4', points: [[5.99, 50.812], [6.05, 50.806], [6.1, 50.801], [6.14, 50.809], [6.17, 50.815], [6.25, 50.826], [6.33, 50.836]] },
  { kind: 'motorway', ref: 'A 44', points: [[6.17, 50.815], [6.163, 50.78], [6.15, 50.75], [6.13, 50.72]] },
  { kind: 'primary', name: 'Roermonder Straße', points: [[6.083, 50.781], [6.085, 50.8], [6.083, 50.83], [6.088, 50.852], [6.0935, 50.8705]] },
  { kind: 'secondary', name: 'Geilenkirchener Straße', points: [[6.0935, 50.8705], [6.105, 50.89], [6.118, 50.918], [6.12, 50.965]] },
  { kind: 'tertiary', name: 'Kleikstraße', points: [[6.0935, 50.8705], [6.112, 50.872], [6.13, 50.8725], [6.1686, 50.8756]] },
  { kind: 'tertiary', name: 'Industriestraße', points: [[6.088, 50.852], [6.1, 50.8505], [6.1105, 50.8497], [6.126, 50.847]] },
  { kind: 'tertiary', name: 'Kohlscheider Straße', points: [[6.0645, 50.8755], [6.0725, 50.8665], [6.079, 50.8612], [6.083, 50.8555]] },
  { kind: 'residential', name: 'Bahnhofstraße', points: [[6.0935, 50.8705], [6.0955, 50.8698], [6.097, 50.8697]] },
  { kind: 'residential', name: 'Kaiserstraße', points: [[6.0905, 50.8745], [6.0925, 50.872], [6.0935, 50.8705]] },
  { kind: 'residential', name: 'Dahlemer Straße', points: [[6.0665, 50.8738], [6.0702, 50.8716], [6.0745, 50.8712]] },
  { kind: 'unclassified', name: 'Am Wurmtal', points: [[6.1, 50.826], [6.104, 50.84], [6.099, 50.855]] },
  { kind: 'track', points: [[6.0745, 50.8712], [6.079, 50.874], [6.084, 50.8748]] },
  { kind: 'footway', name: 'Parkweg', points: [[6.0732, 50.8648], [6.0755, 50.8662], [6.0778, 50.8672]] },
  { kind: 'rail', points: [[6.0911, 50.7677], [6.1, 50.8], [6.092, 50.84], [6.097, 50.8697], [6.11, 50.9], [6.12, 50.93]] },
];

const PLACES: { kind: string; name: string; population: number; at: LonLat }[] = [
  { kind: 'state_capital', name: 'Düsseldorf', population: 631_000, at: [6.7763, 51.2254] },
  { kind: 'city', name: 'Köln', population: 1_084_000, at: [6.9599, 50.9384] },
  { kind: 'city', name: 'Maastricht', population: 121_000, at: [5.691, 50.8514] },
  { kind: 'city', name: 'Aachen', population: 249_000, at: [6.0834, 50.7766] },
  { kind: 'town', name: 'Herzogenrath', population: 46_000, at: [6.0939, 50.8707] },
  { kind: 'town', name: 'Kerkrade', population: 45_000, at: [6.035, 50.865] },
  { kind: 'town', name: 'Würselen', population: 38_000, at: [6.1284, 50.8182] },
  { kind: 'town', name: 'Alsdorf', population: 47_000, at: [6.1686, 50.8756] },
  { kind: 'town', name: 'Übach-Palenberg', population: 24_000, at: [6.1213, 50.9197] },
  { kind: 'town', name: 'Baesweiler', population: 27_000, at: [6.1868, 50.9095] },
  { kind: 'town', name: 'Eschweiler', population: 56_000, at: [6.272, 50.8175] },
  { kind: 'suburb', name: 'Kohlscheid', population: 21_000, at: [6.0845, 50.8335] },
  { kind: 'suburb', name: 'Merkstein', population: 18_000, at: [6.112, 50.8901] },
  { kind: 'suburb', name: 'Straß', population: 5_000, at: [6.0745, 50.868] },
];

const PLACE_ZOOMS: Record<string, number> = { state_capital: 4, city: 6, town: 7, village: 10, suburb: 11 };

/** The country border west of Aachen (Germany to the Netherlands and Belgium), roughly. */
const COUNTRY_BORDER: LonLat[] = [
  [5.87, 51.05], [5.95, 51.0], [6.02, 50.93], [6.035, 50.89], [6.052, 50.87], [6.045, 50.845], [6.03, 50.83], [6.02, 50.79],
  [6.02, 50.755], [6.1, 50.66], [6.2, 50.55], [6.27, 50.5],
];

/** The North Sea, in a few strokes. */
const NORTH_SEA: LonLat[] = [
  [1.6, 51.0], [3.2, 51.35], [4.0, 51.95], [4.55, 52.45], [4.75, 52.95], [5.6, 53.45], [7.0, 53.55], [8.0, 53.7],
  [8.6, 53.9], [8.6, 55.5], [8.2, 56.8], [5.0, 58.0], [-2.0, 58.0], [-1.5, 55.5], [0.2, 53.6], [1.7, 52.7], [1.4, 51.4],
];

const LAND_USE: { kind: string; minzoom: number; outline: Position[] }[] = [
  { kind: 'residential', minzoom: 7, outline: ellipse([6.083, 50.775], 3200, 2200) },
  { kind: 'residential', minzoom: 7, outline: ellipse([6.093, 50.869], 1500, 1100) },
  { kind: 'residential', minzoom: 7, outline: ellipse([6.128, 50.818], 1500, 1100) },
  { kind: 'residential', minzoom: 7, outline: ellipse([6.168, 50.875], 1600, 1200) },
  { kind: 'residential', minzoom: 7, outline: ellipse([6.121, 50.918], 1300, 1000) },
  { kind: 'residential', minzoom: 9, outline: ellipse([6.084, 50.834], 1100, 900) },
  { kind: 'industrial', minzoom: 9, outline: ring([[6.098, 50.848], [6.124, 50.8455], [6.125, 50.8525], [6.1, 50.854]]) },
  { kind: 'forest', minzoom: 7, outline: ring([[6.094, 50.824], [6.106, 50.826], [6.108, 50.842], [6.101, 50.858], [6.093, 50.857], [6.097, 50.84]]) },
  { kind: 'forest', minzoom: 7, outline: ellipse([6.2, 50.74], 3500, 2500) },
  { kind: 'farmland', minzoom: 10, outline: ring([[6.13, 50.84], [6.16, 50.842], [6.16, 50.862], [6.125, 50.865]]) },
  { kind: 'farmland', minzoom: 10, outline: ring([[6.135, 50.885], [6.17, 50.89], [6.175, 50.905], [6.14, 50.905]]) },
  { kind: 'meadow', minzoom: 11, outline: ring([[6.0655, 50.8745], [6.072, 50.8745], [6.0735, 50.8725], [6.066, 50.872]]) },
  { kind: 'park', minzoom: 11, outline: ellipse([6.0755, 50.8662], 260, 160) },
  { kind: 'cemetery', minzoom: 12, outline: rectangle([6.0985, 50.8755], 220, 160) },
];

const WATER_AREAS: { kind: string; name: string; minzoom: number; outline: Position[] }[] = [
  { kind: 'water', name: 'Blausteinsee', minzoom: 9, outline: ellipse([6.305, 50.864], 700, 350) },
  { kind: 'water', name: 'Parkweiher', minzoom: 12, outline: ellipse([6.0762, 50.8664], 70, 35, 16) },
  { kind: 'basin', name: 'Regenrückhaltebecken Industriestraße', minzoom: 13, outline: rectangle([6.116, 50.8535], 90, 50) },
];

const WATER_LINES: { kind: string; name: string; minzoom: number; points: LonLat[] }[] = [
  { kind: 'river', name: 'Wurm', minzoom: 9, points: [[6.092, 50.772], [6.1, 50.8], [6.102, 50.83], [6.096, 50.85], [6.089, 50.866], [6.1, 50.9], [6.125, 50.935], [6.13, 50.97]] },
  { kind: 'stream', name: 'Amstelbach', minzoom: 13, points: [[6.064, 50.8745], [6.07, 50.8705], [6.076, 50.8665], [6.084, 50.8635], [6.089, 50.866]] },
];

/** Where units stand, rounded to about 100 m, so that each group of nearby units gets one station. */
function stationSites(unitPositions: LonLat[]): LonLat[] {
  const seen = new Map<string, LonLat>();
  for (const [lon, lat] of unitPositions) {
    const key = `${lon.toFixed(3)},${lat.toFixed(3)}`;
    if (!seen.has(key)) seen.set(key, [lon, lat]);
  }
  return [...seen.values()];
}

/** Offsets in metres (east, north) of the houses around a station. */
const HOUSES: [number, number][] = [
  [-80, -60], [-40, -72], [12, -76], [60, -66], [92, -22], [86, 34], [52, 80], [0, 86], [-50, 76], [-92, 30], [-96, -16],
];

const SITE_STREETS = ['Am Gerätehaus', 'Florianstraße', 'Wachstraße', 'Rettungsweg', 'Zur Feuerwache', 'Helferweg'];

/** Around every station: a residential patch, the station building, houses and a street by its gate. */
function stationSurroundings(sites: LonLat[]): Pick<DemoGeography, 'land' | 'buildings' | 'streets' | 'street_labels'> {
  const land: DemoFeature[] = [];
  const buildings: DemoFeature[] = [];
  const streets: DemoFeature[] = [];
  const labels: DemoFeature[] = [];
  sites.forEach((site, index) => {
    land.push(feature(11, polygon(ellipse(site, 320, 260)), { kind: 'residential' }));
    buildings.push(feature(14, polygon(rectangle(offset(site, 0, 18), 38, 22))));
    for (const [east, north] of HOUSES) buildings.push(feature(14, polygon(rectangle(offset(site, east, north), 13, 10))));
    const name = SITE_STREETS[index % SITE_STREETS.length]!;
    const street = [offset(site, -220, -22), offset(site, 0, -20), offset(site, 220, -26)];
    streets.push(feature(STREET_ZOOMS['residential']!.street, line(street), streetProperties('residential')));
    labels.push(feature(STREET_ZOOMS['residential']!.label, line(street), { kind: 'residential', ...names(name), tunnel: false }));
  });
  return { land, buildings, streets, street_labels: labels };
}

function streetProperties(kind: string): Record<string, string | boolean> {
  return { kind, link: false, tunnel: false, bridge: false, oneway: false, oneway_reverse: false, ...(kind === 'rail' ? { rail: true } : {}) };
}

function roads(): Pick<DemoGeography, 'streets' | 'street_labels'> {
  const streets = ROADS.map((road) => feature(STREET_ZOOMS[road.kind]!.street, line(road.points), streetProperties(road.kind)));
  const labels = ROADS.filter((road) => road.name || road.ref).map((road) =>
    feature(STREET_ZOOMS[road.kind]!.label, line(road.points), {
      kind: road.kind,
      ...(road.name ? names(road.name) : {}),
      ...(road.ref ? { ref: road.ref, ref_rows: 1, ref_cols: road.ref.length } : {}),
      tunnel: false,
    }),
  );
  return { streets, street_labels: labels };
}

/** The demo map, with a station and houses wherever units of the start data stand. */
export function demoGeography(unitPositions: LonLat[]): DemoGeography {
  const stations = stationSurroundings(stationSites(unitPositions));
  const network = roads();
  return {
    ocean: [feature(0, polygon(ring(NORTH_SEA)))],
    water_polygons: WATER_AREAS.map((w) => feature(w.minzoom, polygon(w.outline), { kind: w.kind, ...names(w.name) })),
    water_lines: WATER_LINES.map((w) => feature(w.minzoom, line(w.points), { kind: w.kind, ...names(w.name), tunnel: false, bridge: false })),
    land: [...LAND_USE.map((l) => feature(l.minzoom, polygon(l.outline), { kind: l.kind })), ...stations.land],
    buildings: stations.buildings,
    streets: [...network.streets, ...stations.streets],
    street_labels: [...network.street_labels, ...stations.street_labels],
    boundaries: [feature(0, line(COUNTRY_BORDER), { admin_level: 2, maritime: false, disputed: false, coastline: false })],
    place_labels: PLACES.map((p) =>
      feature(PLACE_ZOOMS[p.kind]!, point(p.at), { kind: p.kind, ...names(p.name), population: p.population }),
    ),
  };
}
