import { calculateColor } from './label-text-color';

const dark = 'rgba(0,0,0,.7)';
const light = 'rgba(255,255,255,1)';

describe('the text colour of a label chip', () => {
  it.each([
    ['#ffeb3b', dark],
    [' #808080 ', dark],
    ['7f7f7f', light],
    ['#000000', light],
    ['#fff', light],
    ['#ffffzz', light],
    ['#f0f0f0x', dark],
    ['', light],
  ])('%j gets %s', (color, expected) => {
    expect(calculateColor(color)).toBe(expected);
  });
});
