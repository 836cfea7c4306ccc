import type { Position } from 'geojson';

/** Longitude, latitude in degrees, as GeoJSON orders them. */
export type LonLat = [number, number];

const METRES_PER_DEGREE_LATITUDE = 111_320;

/** The point `east` and `north` metres away; exact enough for the few kilometres of the demo area. */
export function offset([lon, lat]: LonLat, east: number, north: number): LonLat {
  const metresPerDegreeLongitude = METRES_PER_DEGREE_LATITUDE * Math.cos((lat * Math.PI) / 180);
  return [lon + east / metresPerDegreeLongitude, lat + north / METRES_PER_DEGREE_LATITUDE];
}

/** A closed ring: an axis-aligned rectangle of `width` × `height` metres around `centre`. */
export function rectangle(centre: LonLat, width: number, height: number): Position[] {
  const [w, h] = [width / 2, height / 2];
  const corners = [offset(centre, -w, -h), offset(centre, w, -h), offset(centre, w, h), offset(centre, -w, h)];
  return [...corners, corners[0]!];
}

/** A closed ring approximating an ellipse with radii in metres (east-west, north-south). */
export function ellipse(centre: LonLat, radiusEast: number, radiusNorth: number, corners = 24): Position[] {
  const ring = Array.from({ length: corners }, (_, i) => {
    const angle = (2 * Math.PI * i) / corners;
    return offset(centre, radiusEast * Math.cos(angle), radiusNorth * Math.sin(angle));
  });
  return [...ring, ring[0]!];
}

/** Closes a ring given by its corners. */
export function ring(corners: LonLat[]): Position[] {
  return [...corners, corners[0]!];
}
