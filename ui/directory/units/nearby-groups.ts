import { degreesToRadians, lengthToDegrees } from '@turf/helpers';
import KDBush from 'kdbush';

/** Units closer than this, in metres along latitude and along longitude, stand together. */
const NEIGHBOURHOOD_METRES = 25;
/** A group needs this many units, the one it opens at included. */
const MIN_GROUP_SIZE = 2;
/** Positions per leaf of the point index: small leaves suit the tiny boxes of the scan. */
const NODE_SIZE = 16;

/** The group number of a position that belongs to no group. */
export const LONE = -1;

/**
 * DBSCAN over the positions, with a box as the neighbourhood: two positions are neighbours when
 * their latitudes and their longitudes each differ by no more than the neighbourhood distance.
 * turf's clustersDbscan is not used because it also drops box neighbours that are farther than
 * that distance along the great circle, so corners of the box (up to about 35 m away) would no
 * longer join a group. The positions sit in a static point index (KDBush, the one the map
 * renderer clusters with) that answers box queries.
 *
 * Takes the positions as longitude and latitude one after the other, and returns the group
 * number of each position, `LONE` for one that stands alone; groups are numbered in the order of
 * the position each opens at. Numbers in, numbers out: the scan is what a worker runs, and typed
 * arrays cross to it and back without being copied object by object.
 */
export function scanGroups(coordinates: Float64Array): Int32Array {
  const count = coordinates.length / 2;
  const index = new KDBush(count, NODE_SIZE);
  for (let at = 0; at < count; at++) index.add(coordinates[2 * at]!, coordinates[2 * at + 1]!);
  index.finish();
  const latitudeLimit = lengthToDegrees(NEIGHBOURHOOD_METRES, 'meters');
  const neighbours = (at: number) => {
    const longitude = coordinates[2 * at]!;
    const latitude = coordinates[2 * at + 1]!;
    const longitudeLimit = longitudeLimitAt(latitude, latitudeLimit);
    return index.range(
      longitude - longitudeLimit,
      Math.max(latitude - latitudeLimit, -90),
      longitude + longitudeLimit,
      Math.min(latitude + latitudeLimit, 90),
    );
  };

  const groups = new Int32Array(count).fill(LONE);
  let nextGroup = 0;
  for (let at = 0; at < count; at++) {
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
  return groups;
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
 * Hands back what `scanGroups` gives for the positions (longitude and latitude one after the
 * other), here or in a worker.
 */
export type GroupScan = (coordinates: Float64Array) => Promise<Int32Array>;

/** A scan handed to the worker that runs `scanGroups`. */
export interface GroupScanRequest {
  id: number;
  coordinates: Float64Array;
}
/** The worker's answer to the scan of the same id. */
export interface GroupScanAnswer {
  id: number;
  groups: Int32Array;
}
