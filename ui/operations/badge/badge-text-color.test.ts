import { calculateColor, darkBadgeText, lightBadgeText } from './badge-text-color';

describe('calculateColor of the badges', () => {
  it.each([
    { case: 'white', color: '#ffffff', text: darkBadgeText },
    { case: 'black', color: '#000000', text: lightBadgeText },
    { case: 'brightness exactly 128', color: '#808080', text: darkBadgeText },
    { case: 'brightness just below 128', color: '#7f7f7f', text: lightBadgeText },
    { case: 'amber of a severity', color: '#ffc107', text: darkBadgeText },
    { case: 'dark red of a severity', color: '#b71c1c', text: lightBadgeText },
    { case: 'green weighs most', color: '#00dd00', text: darkBadgeText },
    { case: 'blue weighs least', color: '#0000ff', text: lightBadgeText },
    { case: 'surrounding spaces and no #', color: '  ffffff ', text: darkBadgeText },
    { case: 'upper-case digits', color: '#FFFFFF', text: darkBadgeText },
    { case: 'only the first # goes', color: '##ffffff', text: lightBadgeText },
    { case: 'a pair read up to its first non-digit', color: '#fgfgfg', text: lightBadgeText },
    { case: 'a pair read up to its first non-digit, bright', color: '#ffff9z', text: darkBadgeText },
    { case: 'a pair starting with a non-digit', color: '#ffzfff', text: lightBadgeText },
    { case: 'a missing pair', color: '#ffff', text: lightBadgeText },
    { case: 'a short last pair still counts', color: '#fffff', text: darkBadgeText },
    { case: 'longer than six digits', color: '#ffffff00', text: darkBadgeText },
    { case: 'empty', color: '', text: lightBadgeText },
    { case: 'a sign is no digit', color: '#-1ffff', text: lightBadgeText },
  ])('$case ($color) gives $text', ({ color, text }) => {
    expect(calculateColor(color)).toBe(text);
  });
});
