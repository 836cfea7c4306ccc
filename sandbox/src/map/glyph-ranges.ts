import path from 'node:path';
import type { PbfWriter } from 'pbf';
import type { AssetCache } from './asset-cache.ts';

/*
 * Signed-distance-field glyphs in the protocol-buffer format that MapLibre reads (a `glyphs`
 * message holding one `fontstack` with its name, its range and its glyphs), drawn with
 * @mapbox/tiny-sdf on a @napi-rs/canvas from Debian's Noto Sans (package fonts-noto-core) and
 * encoded with pbf. Only the ranges that German labels need are drawn; any other range is an
 * empty set of glyphs, which MapLibre accepts.
 */

/** The font stacks the VersaTiles styles name, and the font file of each. */
const FONT_FILES: Record<string, { file: string; weight: string }> = {
  noto_sans_regular: { file: 'NotoSans-Regular.ttf', weight: 'normal' },
  noto_sans_bold: { file: 'NotoSans-Bold.ttf', weight: 'bold' },
};
const FONT_FOLDER = '/usr/share/fonts/truetype/noto';

/** Basic Latin and Latin-1, Latin Extended-A and -B, general punctuation with the euro sign. */
const DRAWN_RANGES = new Set([0, 256, 8192]);
const RANGE_SIZE = 256;
const LAST_RANGE_START = 65_280;
/** Names the files in the cache; raise it when the glyphs come out differently. */
const GENERATOR = 'glyphs-1';

/** The size, border and spread that MapLibre expects of server glyphs. */
const FONT_SIZE = 24;
const BORDER = 3;
const RADIUS = 8;
const CUTOFF = 0.25;
/**
 * The format measures `top` from a line above the em box, tiny-sdf from the baseline: the offset
 * MapLibre itself applies to glyphs it draws locally, so that both kinds sit on one line.
 */
const TOP_OFFSET = 27.5;

/** Control, format, private-use and unassigned code points have no glyph to draw. */
const WITHOUT_GLYPH = /^[\p{Cc}\p{Cf}\p{Cn}\p{Co}\p{Cs}]$/u;

interface Glyph {
  id: number;
  bitmap: Uint8Array;
  width: number;
  height: number;
  left: number;
  top: number;
  advance: number;
}

export class GlyphRanges {
  constructor(
    private readonly cache: AssetCache,
    private readonly fontFolder = FONT_FOLDER,
  ) {}

  /**
   * The glyphs of `fontstack` (one font or a comma-separated list, of which the first known one
   * is used) from `start` to `start` + 255; undefined for an unknown font or a range that does
   * not start on a multiple of 256.
   */
  async range(fontstack: string, start: number): Promise<Buffer | undefined> {
    const font = fontstack.split(',').map((name) => name.trim()).find((name) => name in FONT_FILES);
    if (!font || !Number.isInteger(start) || start < 0 || start > LAST_RANGE_START || start % RANGE_SIZE !== 0) return undefined;
    const range = `${start}-${start + RANGE_SIZE - 1}`;
    if (!DRAWN_RANGES.has(start)) return Buffer.from(await encode(fontstack, range, []));
    return this.cache.get(path.join(GENERATOR, font, `${range}.pbf`), async () => encode(font, range, await this.draw(font, start)));
  }

  private async draw(font: string, start: number): Promise<Glyph[]> {
    const [{ createCanvas, GlobalFonts }, { default: TinySDF }] = await Promise.all([import('@napi-rs/canvas'), import('@mapbox/tiny-sdf')]);
    const { file, weight } = FONT_FILES[font]!;
    const family = `Sandbox ${font}`;
    if (!GlobalFonts.has(family) && !GlobalFonts.registerFromPath(path.join(this.fontFolder, file), family)) {
      throw new Error(`cannot load the font ${path.join(this.fontFolder, file)} (Debian package fonts-noto-core)`);
    }
    // tiny-sdf draws on a browser canvas; this one is Skia's, with the same 2D context.
    class CanvasSdf extends TinySDF {
      _createCanvas(size: number) {
        return createCanvas(size, size);
      }
    }
    const sdf = new CanvasSdf({ fontSize: FONT_SIZE, buffer: BORDER, radius: RADIUS, cutoff: CUTOFF, fontFamily: `"${family}"`, fontWeight: weight });
    const glyphs: Glyph[] = [];
    for (let id = start; id < start + RANGE_SIZE; id += 1) {
      const character = String.fromCodePoint(id);
      if (WITHOUT_GLYPH.test(character)) continue;
      const drawn = sdf.draw(character);
      glyphs.push({
        id,
        bitmap: new Uint8Array(drawn.data.buffer, drawn.data.byteOffset, drawn.data.length),
        width: drawn.glyphWidth,
        height: drawn.glyphHeight,
        left: drawn.glyphLeft,
        top: Math.round(drawn.glyphTop - TOP_OFFSET),
        advance: Math.round(drawn.glyphAdvance),
      });
    }
    return glyphs;
  }
}

async function encode(fontstack: string, range: string, glyphs: Glyph[]): Promise<Uint8Array> {
  const { PbfWriter } = await import('pbf');
  const pbf = new PbfWriter();
  pbf.writeMessage(1, (stack: { glyphs: Glyph[] }, out: PbfWriter) => {
    out.writeStringField(1, fontstack);
    out.writeStringField(2, range);
    for (const glyph of stack.glyphs) out.writeMessage(3, writeGlyph, glyph);
  }, { glyphs });
  return pbf.finish();
}

function writeGlyph(glyph: Glyph, pbf: PbfWriter): void {
  pbf.writeVarintField(1, glyph.id);
  pbf.writeBytesField(2, glyph.bitmap);
  pbf.writeVarintField(3, glyph.width);
  pbf.writeVarintField(4, glyph.height);
  pbf.writeSVarintField(5, glyph.left);
  pbf.writeSVarintField(6, glyph.top);
  pbf.writeVarintField(7, glyph.advance);
}
