import type { Feature, Point } from 'geojson';

import { getUnitClusterCenter, UnitEntry } from './unit-data';

/** A circle with the number of features that the map renderer merged at this zoom level. */
export interface CountMarker {
  readonly kind: 'count';
  readonly key: string;
  readonly position: [number, number];
  readonly count: number;
}

/** One unit (a pill) or a group of nearby units (a box), as the unit data grouped them. */
export interface UnitsMarker {
  readonly kind: 'units';
  readonly key: string;
  readonly position: [number, number];
  readonly points: readonly UnitEntry[];
}

export type UnitMapMarker = CountMarker | UnitsMarker;

/**
 * The markers for the features of the "unit-clusters" source that the renderer currently draws.
 * Only a feature that the renderer merged carries the cluster flag `true`; a unit feature's
 * `cluster` property is a group number (0 among them) and stays a unit marker. A feature that
 * lies in the buffer of several tiles is reported once per tile and drawn once: the source
 * numbers its features (`generateId`), and the renderer numbers its clusters.
 */
export function unitMapMarkers(features: readonly Feature<Point>[]): UnitMapMarker[] {
  const markers = new Map<string, UnitMapMarker>();
  for (const feature of features) {
    const marker = toMarker(feature);
    if (!markers.has(marker.key)) markers.set(marker.key, marker);
  }
  return [...markers.values()];
}

function toMarker(feature: Feature<Point>): UnitMapMarker {
  const properties = feature.properties ?? {};
  const position = getUnitClusterCenter(feature);
  if (properties['cluster'] === true) {
    return { kind: 'count', key: `count:${properties['cluster_id']}`, position, count: Number(properties['point_count']) };
  }
  const points = readPoints(properties['points']);
  const identity = feature.id ?? points.map((point) => point.name).join('\n');
  return { kind: 'units', key: `units:${identity}`, position, points };
}

/** The renderer hands nested properties back as JSON text. */
function readPoints(value: unknown): UnitEntry[] {
  const points = typeof value === 'string' ? (JSON.parse(value) as unknown) : value;
  return Array.isArray(points) ? (points as UnitEntry[]) : [];
}
