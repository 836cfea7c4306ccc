import { colorful, graybeard } from '@versatiles/style';
import type { Map as MapLibreMap } from 'maplibre-gl';

import { buildSettings } from '../../core/build-settings';

/** A MapLibre style document, as `setStyle` takes it (not an address). */
export type MapStyle = Exclude<Parameters<MapLibreMap['setStyle']>[0], string | null | undefined>;

/** The colour roles of the dark map, handed to the style package, which maps each role to its layers. */
export const DARK_PALETTE = {
  land: '#1A1A1A',
  water: '#010C1C',
  glacier: '#1C1C1C',
  wood: '#2A2A2A',
  grass: '#2F2F2F',
  park: '#333333',
  street: '#444444',
  streetbg: '#1E1E1E',
  motorway: '#555555',
  motorwaybg: '#222222',
  trunk: '#666666',
  trunkbg: '#333333',
  buildingbg: '#4B4B4B',
  building: '#4B4B4B',
  boundary: '#666666',
  disputed: '#333333',
  residential: '#2C2C2C',
  commercial: '#3B3B3B',
  industrial: '#3F3F3F',
  foot: '#555555',
  label: '#D3D3D3',
  labelHalo: '#000000',
  shield: '#666666',
  agriculture: '#2F2F2F',
  rail: '#444444',
  subway: '#333333',
  cycle: '#4B4B4B',
  waste: '#555555',
  burial: '#2C2C2C',
  sand: '#666666',
  rock: '#3B3B3B',
  leisure: '#2A2A2A',
  wetland: '#3C3C3C',
  symbol: '#FFFFFF',
  danger: '#4B4B4B',
  prison: '#1A1A1A',
  parking: '#444444',
  construction: '#3A3A3A',
  education: '#2F2F2F',
  hospital: '#2B2B2B',
  poi: '#D3D3D3',
} as const;

export interface MapStyles {
  readonly LIGHT: MapStyle;
  readonly DARK: MapStyle;
}

let styles: MapStyles | undefined;

/**
 * The two base maps, built once on first use: "Colorful" for a light desktop and "Graybeard" in the
 * dark palette for a dark one, both with German labels. Glyphs, sprite and vector tiles come from
 * the tile service of the build.
 */
export function versatilesStyles(): MapStyles {
  styles ??= {
    LIGHT: colorful({ baseUrl: buildSettings.tileServiceUrl, language: 'de' }) as MapStyle,
    DARK: graybeard({ baseUrl: buildSettings.tileServiceUrl, language: 'de', colors: DARK_PALETTE }) as MapStyle,
  };
  return styles;
}

/**
 * The map without a base map: no layers, so the renderer leaves its canvas clear and the map's
 * container shows through in the theme's colours. The units' own source and layer are added to
 * it like to any other style.
 */
export const PLAIN_STYLE: MapStyle = { version: 8, sources: {}, layers: [] };
