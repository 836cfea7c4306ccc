import type { SKRSContext2D } from '@napi-rs/canvas';
import type { AssetCache } from './asset-cache.ts';

/*
 * The sprite "basics" that the VersaTiles styles name: a few plain icons drawn with
 * @napi-rs/canvas, as a PNG sheet and its JSON index, at pixel ratio 1 and 2. The styles ask
 * for many more icons; MapLibre only warns about the ones that are missing.
 */

const ICON_SIZE = 20;
const GENERATOR = 'sprites-1';

type Draw = (ctx: SKRSContext2D) => void;

const circle = (ctx: SKRSContext2D, colour: string) => {
  ctx.fillStyle = colour;
  ctx.beginPath();
  ctx.arc(10, 10, 9, 0, 2 * Math.PI);
  ctx.fill();
};

const ICONS: Record<string, Draw> = {
  'icon-fire_station': (ctx) => {
    circle(ctx, '#c62828');
    ctx.fillStyle = '#ffffff';
    ctx.beginPath();
    ctx.moveTo(10, 3.5);
    ctx.bezierCurveTo(15, 8, 15, 15.5, 10, 16);
    ctx.bezierCurveTo(5, 15.5, 5.5, 10, 10, 3.5);
    ctx.fill();
  },
  'icon-hospital': (ctx) => {
    ctx.fillStyle = '#c62828';
    ctx.fillRect(1, 1, 18, 18);
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(8, 4, 4, 12);
    ctx.fillRect(4, 8, 12, 4);
  },
  'icon-police': (ctx) => {
    circle(ctx, '#1e4f9c');
    ctx.fillStyle = '#ffffff';
    ctx.beginPath();
    for (let i = 0; i < 10; i += 1) {
      const radius = i % 2 === 0 ? 6 : 2.6;
      const angle = -Math.PI / 2 + (i * Math.PI) / 5;
      ctx.lineTo(10 + radius * Math.cos(angle), 10 + radius * Math.sin(angle));
    }
    ctx.fill();
  },
  'icon-bus': (ctx) => {
    circle(ctx, '#2e7d32');
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(5.5, 5, 9, 9);
    ctx.fillStyle = '#2e7d32';
    ctx.fillRect(7, 6.5, 6, 3.5);
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(6, 14, 2, 2);
    ctx.fillRect(12, 14, 2, 2);
  },
  'icon-rail': (ctx) => {
    circle(ctx, '#546e7a');
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(5, 7, 10, 2);
    ctx.fillRect(5, 11, 10, 2);
  },
  'marking-arrow': (ctx) => {
    ctx.fillStyle = '#8a8a8a';
    ctx.beginPath();
    ctx.moveTo(3, 7.5);
    ctx.lineTo(12, 7.5);
    ctx.lineTo(12, 4);
    ctx.lineTo(18, 10);
    ctx.lineTo(12, 16);
    ctx.lineTo(12, 12.5);
    ctx.lineTo(3, 12.5);
    ctx.fill();
  },
};

export interface SpriteEntry {
  x: number;
  y: number;
  width: number;
  height: number;
  pixelRatio: number;
}

/** The sheet's files by the name the style asks for: sprites.json, sprites.png, sprites@2x.json, sprites@2x.png. */
export class SpriteSheet {
  static readonly FILES = ['sprites.json', 'sprites.png', 'sprites@2x.json', 'sprites@2x.png'];

  constructor(private readonly cache: AssetCache) {}

  /** The file, or undefined for a name that is not part of the sheet. */
  async file(name: string): Promise<Buffer | undefined> {
    const match = /^sprites(@2x)?\.(json|png)$/.exec(name);
    if (!match) return undefined;
    const pixelRatio = match[1] ? 2 : 1;
    if (match[2] === 'json') return Buffer.from(JSON.stringify(index(pixelRatio)));
    return this.cache.get(`${GENERATOR}/basics/${name}`, () => draw(pixelRatio));
  }
}

/** The icons side by side in one row. */
function index(pixelRatio: number): Record<string, SpriteEntry> {
  const size = ICON_SIZE * pixelRatio;
  return Object.fromEntries(Object.keys(ICONS).map((name, i) => [name, { x: i * size, y: 0, width: size, height: size, pixelRatio }]));
}

async function draw(pixelRatio: number): Promise<Uint8Array> {
  const { createCanvas } = await import('@napi-rs/canvas');
  const size = ICON_SIZE * pixelRatio;
  const canvas = createCanvas(size * Object.keys(ICONS).length, size);
  const ctx = canvas.getContext('2d');
  Object.values(ICONS).forEach((drawIcon, i) => {
    ctx.save();
    ctx.translate(i * size, 0);
    ctx.scale(pixelRatio, pixelRatio);
    drawIcon(ctx);
    ctx.restore();
  });
  return canvas.encode('png');
}
