const dark = 'rgba(0,0,0,.7)';
const light = 'rgba(255,255,255,1)';

/**
 * The text colour on a label chip: dark on a light background, white on a dark one, by the
 * perceived brightness (red × 299 + green × 587 + blue × 114) / 1000 against 128. The colour
 * is read as "#RRGGBB" (blanks around it and the "#" are optional); a pair that is missing or
 * does not begin with a hexadecimal digit gives white text.
 */
export function calculateColor(color: string): string {
  const hex = color.trim().replace('#', '');
  const pairs = [0, 2, 4].map((start) => hex.slice(start, start + 2));
  if (!pairs.every((pair) => /^[0-9a-fA-F]/.test(pair))) return light;
  const [red, green, blue] = pairs.map((pair) => parseInt(pair, 16)) as [number, number, number];
  return (red * 299 + green * 587 + blue * 114) / 1000 >= 128 ? dark : light;
}
