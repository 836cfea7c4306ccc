import { bbox } from '@turf/bbox';
import { center } from '@turf/center';
import { featureCollection, round } from '@turf/helpers';
import type { BBox, Feature, FeatureCollection, Point } from 'geojson';

import { Unit, UnitPosition } from '../../service-api/resources';
import { formatUnitStatus } from '../../widgets/unit-status/unit-status';
import { GroupScan, LONE, scanGroups } from './nearby-groups';

export interface UnitPointProperties {
  name: string;
  status: string;
  statusColor: string;
  /** The group of nearby units the point belongs to; absent for a unit standing alone. */
  cluster?: number;
}
export type UnitEntry = Pick<UnitPointProperties, 'name' | 'status' | 'statusColor'>;
export interface UnitClusterProperties {
  cluster?: number;
  /** The units at this marker, in the order of the unit list. */
  points: UnitEntry[];
}
export type UnitPoints = FeatureCollection<Point, UnitPointProperties>;
export type UnitClusters = FeatureCollection<Point, UnitClusterProperties>;
export interface UnitData {
  units: Unit[];
  unitPositions: UnitPoints;
  unitClusters: UnitClusters;
  /** [west, south, east, north]; null when there are no units at all. */
  boundingbox: BBox | null;
}

/** [longitude, latitude] where the map looks when no unit has a position. */
export const DEFAULT_POINT: [number, number] = [6.080968, 50.862552];

/** The status text of a unit that reports no status. */
const NO_STATUS = '-1';
const COORDINATE_DECIMALS = 6;

/** One point per unit that has a position, in the order of the units. */
export function unitPositions(units: readonly Unit[]): UnitPoints {
  const features: Feature<Point, UnitPointProperties>[] = [];
  for (const unit of units) if (unit.position) features.push(unitPoint(unit, unit.position));
  return featureCollection(features);
}

// Written as plain objects: for ten thousand units, turf's checking constructors cost more than
// the rest of the step.
function unitPoint(unit: Unit, position: UnitPosition): Feature<Point, UnitPointProperties> {
  return {
    type: 'Feature',
    geometry: { type: 'Point', coordinates: [round(position.longitude, COORDINATE_DECIMALS), round(position.latitude, COORDINATE_DECIMALS)] },
    properties: {
      name: unit.name,
      status: unit.status ? formatUnitStatus(unit.status.id) : NO_STATUS,
      statusColor: unit.status?.color ?? '',
    },
  };
}

const scanInPlace: GroupScan = async (coordinates) => scanGroups(coordinates);

/** The points' positions, longitude and latitude one after the other, as the grouping scan takes them. */
function pointCoordinates(points: UnitPoints): Float64Array {
  const coordinates = new Float64Array(points.features.length * 2);
  points.features.forEach(({ geometry }, at) => {
    coordinates[2 * at] = geometry.coordinates[0]!;
    coordinates[2 * at + 1] = geometry.coordinates[1]!;
  });
  return coordinates;
}

/** Adds to each point in a group of nearby units its group number in `cluster`; returns the points. */
export function clusterUnitPositions(points: UnitPoints): UnitPoints {
  return withGroups(points, scanGroups(pointCoordinates(points)));
}

function withGroups(points: UnitPoints, groups: Int32Array): UnitPoints {
  points.features.forEach((feature, at) => {
    const cluster = groups[at]!;
    if (cluster !== LONE) feature.properties.cluster = cluster;
  });
  return points;
}

/**
 * One feature per group, at the position of its first unit and listing its units in order, and
 * one per lone unit; in the order of the first unit of each.
 */
export function groupFeaturesByCluster(points: UnitPoints): UnitClusters {
  const features: Feature<Point, UnitClusterProperties>[] = [];
  const byGroup = new Map<number, UnitEntry[]>();
  for (const { geometry, properties } of points.features) {
    const { name, status, statusColor, cluster } = properties;
    const entry: UnitEntry = { name, status, statusColor };
    const members = cluster === undefined ? undefined : byGroup.get(cluster);
    if (members) {
      members.push(entry);
      continue;
    }
    const entries = [entry];
    if (cluster !== undefined) byGroup.set(cluster, entries);
    const groupProperties: UnitClusterProperties = cluster === undefined ? { points: entries } : { cluster, points: entries };
    features.push({ type: 'Feature', geometry: { type: 'Point', coordinates: geometry.coordinates }, properties: groupProperties });
  }
  return featureCollection(features);
}

/** [west, south, east, north] over the points; the default point when there is none. */
export function boundingbox(points: UnitPoints): BBox {
  return points.features.length > 0 ? bbox(points) : [...DEFAULT_POINT, ...DEFAULT_POINT];
}

/**
 * The unit data of the screen; empty, without a bounding box, when there are no units. The
 * grouping of nearby units, most of the work, is left to `scan`: by default it runs here.
 */
export async function loadUnitData(units: readonly Unit[] | null | undefined, scan: GroupScan = scanInPlace): Promise<UnitData> {
  if (!units?.length) {
    return { units: [], unitPositions: featureCollection([]), unitClusters: featureCollection([]), boundingbox: null };
  }
  const points = unitPositions(units);
  const positions = withGroups(points, await scan(pointCoordinates(points)));
  return {
    units: [...units],
    unitPositions: positions,
    unitClusters: groupFeaturesByCluster(positions),
    boundingbox: boundingbox(positions),
  };
}

/** Where a marker goes: the centre of the feature's bounding box, for a point the point itself. */
export function getUnitClusterCenter(feature: Feature<Point>): [number, number] {
  const [longitude, latitude] = center(feature).geometry.coordinates;
  return [longitude!, latitude!];
}
