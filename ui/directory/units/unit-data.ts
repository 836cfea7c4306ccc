import { bbox } from '@turf/bbox';
import { center } from '@turf/center';
import { degreesToRadians, featureCollection, lengthToDegrees, round } from '@turf/helpers';
import type { BBox, Feature, FeatureCollection, Point, Position } from 'geojson';
import KDBush from 'kdbush';

import { Unit, UnitPosition } from '../../service-api/resources';
import { formatUnitStatus } from '../../widgets/unit-status/unit-status';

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
/** Units closer than this, in metres along latitude and along longitude, stand together. */
const NEIGHBOURHOOD_METRES = 25;
/** A group needs this many units, the one it opens at included. */
const MIN_GROUP_SIZE = 2;
/** The group number of a position that belongs to no group, while scanning. */
const LONE = -1;
/** Positions per leaf of the point index: small leaves suit the tiny boxes of the scan. */
const NODE_SIZE = 16;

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

/** Adds to each point in a group of nearby units its group number in `cluster`; returns the points. */
export function clusterUnitPositions(points: UnitPoints): UnitPoints {
  const groups = scanGroups(points.features.map((feature) => feature.geometry.coordinates));
  points.features.forEach((feature, index) => {
    const cluster = groups[index];
    if (cluster !== undefined) feature.properties.cluster = cluster;
  });
  return points;
}

/**
 * DBSCAN over the positions, with a box as the neighbourhood: two positions are neighbours when
 * their latitudes and their longitudes each differ by no more than the neighbourhood distance.
 * turf's clustersDbscan is not used because it also drops box neighbours that are farther than
 * that distance along the great circle, so corners of the box (up to about 35 m away) would no
 * longer join a group. The positions sit in a static point index (KDBush, the one the map
 * renderer clusters with) that answers box queries. Returns the group number of each position,
 * undefined for a lone one.
 */
function scanGroups(positions: readonly Position[]): (number | undefined)[] {
  const index = new KDBush(positions.length, NODE_SIZE);
  for (const [longitude, latitude] of positions) index.add(longitude!, latitude!);
  index.finish();
  const latitudeLimit = lengthToDegrees(NEIGHBOURHOOD_METRES, 'meters');
  const neighbours = (at: number) => {
    const [longitude, latitude] = positions[at]!;
    const longitudeLimit = longitudeLimitAt(latitude!, latitudeLimit);
    return index.range(
      longitude! - longitudeLimit,
      Math.max(latitude! - latitudeLimit, -90),
      longitude! + longitudeLimit,
      Math.min(latitude! + latitudeLimit, 90),
    );
  };

  const groups = new Int32Array(positions.length).fill(LONE);
  let nextGroup = 0;
  for (let at = 0; at < positions.length; at++) {
    if (groups[at] !== LONE) continue;
    const around = neighbours(at);
    if (around.length < MIN_GROUP_SIZE) continue;
    const group = nextGroup++;
    groups[at] = group;
    // Every position reached joins the group; only those with a neighbour of their own reach
    // further, appending to the list while it is walked.
    const reached = around;
    for (const member of reached) {
      if (groups[member] !== LONE) continue;
      groups[member] = group;
      const further = neighbours(member);
      if (further.length < MIN_GROUP_SIZE) continue;
      for (const candidate of further) if (groups[candidate] === LONE) reached.push(candidate);
    }
  }
  const result: (number | undefined)[] = new Array(positions.length);
  for (let at = 0; at < positions.length; at++) result[at] = groups[at] === LONE ? undefined : groups[at];
  return result;
}

/**
 * How far a neighbour may lie in longitude from a position: the neighbourhood distance taken at
 * the edge of the search box farther from the equator, where a degree of longitude is shortest;
 * a box across the equator takes the plain distance.
 */
function longitudeLimitAt(latitude: number, latitudeLimit: number): number {
  const minY = Math.max(latitude - latitudeLimit, -90);
  const maxY = Math.min(latitude + latitudeLimit, 90);
  if (minY < 0 && maxY > 0) return latitudeLimit;
  return latitudeLimit / Math.cos(degreesToRadians(Math.max(Math.abs(minY), Math.abs(maxY))));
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

/** The unit data of the screen; empty, without a bounding box, when there are no units. */
export function loadUnitData(units: readonly Unit[] | null | undefined): UnitData {
  if (!units?.length) {
    return { units: [], unitPositions: featureCollection([]), unitClusters: featureCollection([]), boundingbox: null };
  }
  const positions = clusterUnitPositions(unitPositions(units));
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
