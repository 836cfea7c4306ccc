import { distance } from '@turf/distance';
import { degreesToRadians, featureCollection, lengthToDegrees, point } from '@turf/helpers';

import { Unit, UnitStatus } from '../../service-api/resources';
import {
  boundingbox,
  clusterUnitPositions,
  DEFAULT_POINT,
  getUnitClusterCenter,
  groupFeaturesByCluster,
  loadUnitData,
  UnitPoints,
  unitPositions,
} from './unit-data';
import { GroupScan, scanGroups } from './nearby-groups';

/** 25 m in degrees of latitude. */
const d = lengthToDegrees(25, 'meters');
/** 25 m in degrees of longitude at a latitude. */
const lonLimitAt = (latitude: number) => d / Math.cos(degreesToRadians(latitude));

const points = (...positions: [number, number][]): UnitPoints =>
  featureCollection(positions.map((position, i) => point(position, { name: `E${i}`, status: '-1', statusColor: '' })));
const groupsOf = (clustered: UnitPoints) => clustered.features.map((feature) => feature.properties.cluster);

const unit = (name: string, position: [number, number] | null, status: UnitStatus | null = null): Unit => ({
  id: 0,
  name,
  position: position && { longitude: position[0], latitude: position[1] },
  status,
  description: '',
  externalID: '',
});

describe('grouping the unit positions', () => {
  it.each<[string, [number, number][], (number | undefined)[]]>([
    ['three within metres and one far away', [[6.08, 50.86], [6.08001, 50.86001], [6.08002, 50.86], [7, 51]], [0, 0, 0, undefined]],
    ['two groups far apart, numbered by their first units', [[8, 52], [6, 50], [7, 51], [6.00001, 50], [7.00001, 51]], [undefined, 0, 1, 0, 1]],
    ['a chain whose ends are 40 m apart', [[6, 50], [6, 50 + 0.8 * d], [6, 50 + 1.6 * d]], [0, 0, 0]],
    ['across the equator', [[10, -0.0001], [10, 0.0001]], [0, 0]],
    ['on the equator, exactly 25 m of longitude apart', [[0, 0], [d, 0]], [0, 0]],
    ['exactly on the latitude edge', [[6, 50], [6, 50 + d]], [0, 0]],
    ['just beyond the latitude edge', [[6, 50], [6, 50 + d + 1e-9]], [undefined, undefined]],
    // A degree of longitude is shortest at the box's edge farther from the equator.
    ['inside the longitude limit taken at the farther edge', [[6, 50], [6 + (lonLimitAt(50) + lonLimitAt(50 + d)) / 2, 50]], [0, 0]],
    ['just beyond the longitude edge', [[6, 50], [6 + lonLimitAt(50 + d) + 1e-10, 50]], [undefined, undefined]],
    ['in the corner of the box, about 35 m away', [[6, 50], [6 + 0.99 * lonLimitAt(50 + d), 50 + 0.99 * d]], [0, 0]],
    // The southern unit's box is narrower than the northern one's and misses it; still the
    // group opened at the northern unit takes it in.
    [
      'a unit inside the box of the next but not the other way round',
      [[6 + (lonLimitAt(60 + 0.1 * d) + lonLimitAt(60 + d)) / 2, 60 - 0.9 * d], [6, 60]],
      [0, 0],
    ],
    ['no units', [], []],
  ])('%s', (_, positions, groups) => {
    expect(groupsOf(clusterUnitPositions(points(...positions)))).toEqual(groups);
  });

  it('a box corner is farther than 25 m along the great circle', () => {
    const corner = point([6 + 0.99 * lonLimitAt(50 + d), 50 + 0.99 * d]);
    expect(distance(point([6, 50]), corner, { units: 'meters' })).toBeGreaterThan(34);
  });

  it('makes one feature per group at its first unit and one per lone unit, in order', () => {
    const clustered = clusterUnitPositions(points([6, 50], [8, 52], [6.00001, 50], [7, 51], [7.00001, 51]));
    const entry = (name: string) => ({ name, status: '-1', statusColor: '' });
    expect(groupFeaturesByCluster(clustered).features.map((feature) => [feature.geometry.coordinates, feature.properties])).toStrictEqual([
      [[6, 50], { cluster: 0, points: [entry('E0'), entry('E2')] }],
      [[8, 52], { points: [entry('E1')] }],
      [[7, 51], { cluster: 1, points: [entry('E3'), entry('E4')] }],
    ]);
    expect(groupFeaturesByCluster(points()).features).toEqual([]);
  });
});

describe('the unit points', () => {
  it('keep the units with a position in order, rounded to 6 places, with their status code and colour', () => {
    const alarmed: UnitStatus = { id: 12, name: 'Alarmiert', color: '#FFFF00' };
    const colourless: UnitStatus = { id: 3, name: 'Einsatzbereit', color: '' };
    const positions = unitPositions([
      unit('HLF 1', [6.12345649, 50.86255251], alarmed),
      unit('ELW', null, alarmed),
      unit('RTW', [-0.1234564, -12.3456789]),
      unit('MTW', [6.1, 50.9], colourless),
    ]);
    expect(positions.features.map((feature) => [feature.geometry.coordinates, feature.properties])).toEqual([
      [[6.123456, 50.862553], { name: 'HLF 1', status: 'C', statusColor: '#FFFF00' }],
      [[-0.123456, -12.345679], { name: 'RTW', status: '-1', statusColor: '' }],
      [[6.1, 50.9], { name: 'MTW', status: '3', statusColor: '' }],
    ]);
  });

  it.each<[string, [number, number][], number[]]>([
    ['spanned by all points', [[6.1, 50.9], [5.9, 51.2], [6.3, 50.7]], [5.9, 50.7, 6.3, 51.2]],
    ['one point', [[6.1, 50.9]], [6.1, 50.9, 6.1, 50.9]],
    ['no points: the default point', [], [...DEFAULT_POINT, ...DEFAULT_POINT]],
  ])('bounding box: %s', (_, positions, box) => {
    expect(boundingbox(points(...positions))).toEqual(box);
  });

  it('place a marker at the point itself', () => {
    expect(getUnitClusterCenter(point([6.123456, 50.862553]))).toEqual([6.123456, 50.862553]);
  });
});

describe('the unit data', () => {
  it.each([null, undefined, []])('is empty for %j', async (units) => {
    expect(await loadUnitData(units)).toEqual({
      units: [],
      unitPositions: featureCollection([]),
      unitClusters: featureCollection([]),
      boundingbox: null,
    });
  });

  it('fits the default point when no unit has a position', async () => {
    const data = await loadUnitData([unit('ELW', null)]);
    expect([data.units.length, data.unitPositions.features, data.boundingbox]).toEqual([1, [], [...DEFAULT_POINT, ...DEFAULT_POINT]]);
  });

  it('holds the units, their grouped points, the groups and the bounding box', async () => {
    const units = [unit('A', [6.08, 50.86]), unit('B', [6.08001, 50.86001]), unit('C', [6.08002, 50.86]), unit('D', [7, 51])];
    const data = await loadUnitData(units);
    expect(data.units).toEqual(units);
    expect(data.unitPositions.features.map((feature) => feature.properties.cluster)).toEqual([0, 0, 0, undefined]);
    expect(data.unitClusters.features.map((feature) => feature.properties.points.map((entry) => entry.name))).toEqual([['A', 'B', 'C'], ['D']]);
    expect(data.boundingbox).toEqual([6.08, 50.86, 7, 51]);
  });

  // What a worker does: the positions arrive as a copy, the group numbers come back as one.
  it('is the same when the grouping scan runs elsewhere and hands back its numbers', async () => {
    const units = [unit('A', [6, 50]), unit('B', [8, 52]), unit('ELW', null), unit('C', [6.00001, 50]), unit('D', [7, 51]), unit('E', [7.00001, 51])];
    const scanned: Float64Array[] = [];
    const elsewhere: GroupScan = async (coordinates) => {
      scanned.push(coordinates);
      return structuredClone(scanGroups(structuredClone(coordinates)));
    };
    expect(await loadUnitData(units, elsewhere)).toStrictEqual(await loadUnitData(units));
    expect(scanned).toEqual([Float64Array.from([6, 50, 8, 52, 6.00001, 50, 7, 51, 7.00001, 51])]);
  });
});
