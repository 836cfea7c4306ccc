/** A colour as its three channels, each 0 to 255. */
export interface Rgb {
  readonly red: number;
  readonly green: number;
  readonly blue: number;
}

export const blackText = 'rgba(0,0,0,1)';
export const whiteText = 'rgba(255,255,255,1)';

const black: Rgb = { red: 0, green: 0, blue: 0 };
const white: Rgb = { red: 255, green: 255, blue: 255 };

/**
 * A colour as the service writes it: "#rrggbb", also the short "#rgb", either without the "#",
 * in any case and with blanks around it. Anything else is undefined: a colour that the page
 * cannot read must not be guessed at, since its text colour would be a guess too.
 */
export function parseServiceColour(text: string): Rgb | undefined {
  const digits = /^#?([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(text.trim())?.[1];
  if (!digits) return undefined;
  const full = digits.length === 3 ? [...digits].map((digit) => digit + digit).join('') : digits;
  const [red, green, blue] = [0, 2, 4].map((start) => parseInt(full.slice(start, start + 2), 16)) as [number, number, number];
  return { red, green, blue };
}

/** The colour as CSS reads it, "#rrggbb"; so the background is the very colour the text was chosen for. */
export function cssColour({ red, green, blue }: Rgb): string {
  return `#${[red, green, blue].map((channel) => channel.toString(16).padStart(2, '0')).join('')}`;
}

/** WCAG 2 relative luminance: 0 for black, 1 for white. */
export function relativeLuminance({ red, green, blue }: Rgb): number {
  const linear = (channel: number) => {
    const c = channel / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

/** WCAG 2 contrast ratio of two colours, from 1 (none) to 21 (black on white). */
export function contrastRatio(first: Rgb, second: Rgb): number {
  const [lighter, darker] = [relativeLuminance(first), relativeLuminance(second)].sort((a, b) => b - a) as [number, number];
  return (lighter + 0.05) / (darker + 0.05);
}

/** Whether black text reads better on `background` than white; a tie goes to black. */
export function prefersBlackText(background: Rgb): boolean {
  return contrastRatio(background, black) >= contrastRatio(background, white);
}

/** How an element on one of the service's colours is drawn. */
export interface ColouredLook {
  /** The background: the colour as "#rrggbb", or the text as given when it cannot be read. */
  readonly background: string;
  readonly text: string;
  /** Whether the text is black; undefined when the colour cannot be read. */
  readonly blackText?: boolean;
}

/**
 * The background of `colour` with the one of black and white text that has the higher
 * contrast on it. Whatever the colour, the better of the two reaches at least 4.58:1, so every
 * colour the service may choose gets readable text. A colour that cannot be read leaves the
 * background to CSS and the text to the caller's `fallback`: each place knows what it stands on.
 */
export function colouredLook(colour: string, fallback: string): ColouredLook {
  const rgb = parseServiceColour(colour);
  if (!rgb) return { background: colour, text: fallback };
  const onBlack = prefersBlackText(rgb);
  return { background: cssColour(rgb), text: onBlack ? blackText : whiteText, blackText: onBlack };
}

/**
 * The tint of a section set off inside a coloured element (a badge's symbol, a label's switch
 * mark): darker under white text, lighter under black text, so that the section reads at least
 * as well as the rest of the element.
 */
export function sectionTint(look: ColouredLook): string {
  return look.blackText ? 'rgba(255,255,255,.2)' : 'rgba(0,0,0,.2)';
}
