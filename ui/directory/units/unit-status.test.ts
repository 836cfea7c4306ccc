import { calculateColor, formatUnitStatus } from './unit-status';

const black = 'rgba(0,0,0,1)';
const white = 'rgba(255,255,255,1)';

describe('the status code of a unit', () => {
  it.each([
    [12, 'C'],
    [7, '7'],
    [0, '0'],
    [9, '9'],
    [10, 'A'],
    [35, 'Z'],
    [36, '36'],
    [-1, '-1'],
  ])('status %i shows %j', (id, code) => {
    expect(formatUnitStatus(id)).toBe(code);
  });
});

describe('the text colour on a status chip', () => {
  it.each([
    ['#FFFF00', black],
    ['#000080', white],
    // Not six digits after the "#": black, whatever the short form would mean.
    ['#FFF', black],
    [' #ffffff ', black],
    ['', black],
    // Six characters that are not hexadecimal: parseInt reads "zz" as NaN, and a brightness of
    // NaN is never 128 or more, which would give white; such a colour cannot be read, and like
    // any other unreadable colour it gets black.
    ['zzzzzz', black],
  ])('%j gets %s', (color, text) => {
    expect(calculateColor(color)).toBe(text);
  });
});
