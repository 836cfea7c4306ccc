import { calculateColor } from './card-text-color';

const black = 'rgba(0,0,0,1)';
const white = 'rgba(255,255,255,1)';

describe('text colour on a quick-action card', () => {
  it.each([
    ['#ffffff', black],
    ['#000000', white],
    ['#fff', black],
    ['  #FFCC00  ', black],
    ['ffffff', black],
    ['##000000', black],
    ['', black],
    ['#1g1g1g', black],
    // Brightness exactly 128 is light: (128 × 299 + 128 × 587 + 128 × 114) / 1000.
    ['#808080', black],
    ['#7f7f7f', white],
    ['#c62828', white],
    ['#ffeb3b', black],
  ])('%j gets %s', (color, expected) => {
    expect(calculateColor(color)).toBe(expected);
  });
});
