import { ColouredLook, colouredLook } from '../../core/colour/text-colour';

/**
 * A status chip's colour with black or white text, whichever reads better on it. Where the
 * colour cannot be read the chip has no background of its own and stands on the card, so its
 * text is the theme's: near black on a light card, light on a dark one.
 */
export function statusChipLook(colour: string): ColouredLook {
  return colouredLook(colour, 'var(--mat-sys-on-surface)');
}

/** The status ids that a unit reports as a letter: 10 is A, 35 is Z. */
const FIRST_LETTER_ID = 10;
const LAST_LETTER_ID = 35;

/** The short code a unit's status shows: ids 10 to 35 as the letters A to Z, any other id as its number. */
export function formatUnitStatus(id: number): string {
  const isLetter = Number.isInteger(id) && id >= FIRST_LETTER_ID && id <= LAST_LETTER_ID;
  return isLetter ? id.toString(36).toUpperCase() : String(id);
}
