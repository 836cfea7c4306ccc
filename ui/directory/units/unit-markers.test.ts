import type { Feature, Point } from 'geojson';

import { unitMapMarkers } from './unit-markers';

const hlf = { name: 'HLF', status: '2', statusColor: '#2e7d32' };
const dlk = { name: 'DLK', status: '-1', statusColor: '' };

const feature = (id: number | undefined, coordinates: [number, number], properties: Record<string, unknown>): Feature<Point> => ({
  type: 'Feature',
  id,
  geometry: { type: 'Point', coordinates },
  properties,
});

describe('the markers of the drawn unit features', () => {
  it.each([
    [
      'a feature the renderer merged becomes a count',
      [feature(9, [6, 50], { cluster: true, cluster_id: 9, point_count: 3 })],
      [{ kind: 'count', key: 'count:9', position: [6, 50], count: 3 }],
    ],
    [
      'a group of nearby units (group number 0) stays a unit marker, its members read from JSON text',
      [feature(0, [6.1, 50.1], { cluster: 0, points: JSON.stringify([hlf, dlk]) })],
      [{ kind: 'units', key: 'units:0', position: [6.1, 50.1], points: [hlf, dlk] }],
    ],
    [
      'a lone unit with its entry as an array',
      [feature(4, [6.2, 50.2], { points: [hlf] })],
      [{ kind: 'units', key: 'units:4', position: [6.2, 50.2], points: [hlf] }],
    ],
    [
      'a feature reported by two tiles is drawn once',
      [feature(4, [6.2, 50.2], { points: [hlf] }), feature(4, [6.2, 50.2], { points: [hlf] })],
      [{ kind: 'units', key: 'units:4', position: [6.2, 50.2], points: [hlf] }],
    ],
    [
      'a cluster and a unit with the same number are different markers',
      [feature(1, [6, 50], { cluster: true, cluster_id: 1, point_count: 2 }), feature(1, [6.3, 50.3], { cluster: 1, points: [hlf, dlk] })],
      [
        { kind: 'count', key: 'count:1', position: [6, 50], count: 2 },
        { kind: 'units', key: 'units:1', position: [6.3, 50.3], points: [hlf, dlk] },
      ],
    ],
  ])('%s', (_, features, expected) => {
    expect(unitMapMarkers(features)).toEqual(expected);
  });
});
