/** Black text, for light card backgrounds and for colours that cannot be read. */
const dark = 'rgba(0,0,0,1)';
const light = 'rgba(255,255,255,1)';

/**
 * The text colour on a quick action's card: black on a light background, white on a dark one,
 * by the perceived brightness (red × 299 + green × 587 + blue × 114) / 1000 against 128. The
 * colour is "#RRGGBB" with or without the "#" and blanks around it; anything else (such as the
 * short form "#fff", or six characters that are not all hexadecimal digits) gets black text.
 */
export function calculateColor(color: string): string {
  const hex = color.trim().replace(/^#/, '');
  if (!/^[0-9a-fA-F]{6}$/.test(hex)) return dark;
  const [red, green, blue] = [0, 2, 4].map((start) => parseInt(hex.slice(start, start + 2), 16));
  const brightness = (red! * 299 + green! * 587 + blue! * 114) / 1000;
  return brightness >= 128 ? dark : light;
}
