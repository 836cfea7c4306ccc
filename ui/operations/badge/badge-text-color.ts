/** Text on a light badge: dark, but not fully black, so the badge's own colour shows through. */
export const darkBadgeText = 'rgba(0,0,0,.7)';
/** Text on a dark badge, and on a colour that cannot be read. */
export const lightBadgeText = 'rgba(255,255,255,1)';

/**
 * The text colour for a badge on `color` (#RRGGBB), by its perceived brightness. Each of the
 * three pairs counts as far as it holds hexadecimal digits from its start ("4g" reads as 4);
 * a pair that is missing or starts with anything else leaves the brightness unknown, and
 * white is taken. The quick-action cards follow a rule of their own.
 */
export function calculateColor(color: string): string {
  const digits = color.trim().replace('#', '');
  const [red, green, blue] = [0, 2, 4].map((start) => leadingHex(digits.slice(start, start + 2)));
  const brightness = (red * 299 + green * 587 + blue * 114) / 1000;
  return brightness >= 128 ? darkBadgeText : lightBadgeText;
}

/** The value of the hexadecimal digits at the start of `pair`; NaN when there are none. */
function leadingHex(pair: string): number {
  const digits = /^[0-9a-f]+/i.exec(pair);
  return digits ? parseInt(digits[0], 16) : NaN;
}
