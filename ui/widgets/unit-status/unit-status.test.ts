import { formatUnitStatus, statusChipLook } from './unit-status';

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

describe('the look of a status chip', () => {
  const themeText = 'var(--mat-sys-on-surface)';
  it.each([
    ['#FFFF00', '#ffff00', black],
    ['#000080', '#000080', white],
    // The short form is the colour it stands for.
    ['#FFF', '#ffffff', black],
    [' #ffffff ', '#ffffff', black],
    // White reached only 4.23:1 on this red.
    ['#e53935', '#e53935', black],
    // No colour, or one that cannot be read: the theme's text colour (near black when light,
    // light when dark), on whatever CSS makes of the colour.
    ['', '', themeText],
    ['zzzzzz', 'zzzzzz', themeText],
  ])('%j is drawn on %j in %s', (color, background, text) => {
    expect(statusChipLook(color)).toMatchObject({ background, text });
  });
});
