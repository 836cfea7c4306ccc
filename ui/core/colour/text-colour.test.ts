import {
  blackText,
  colouredLook,
  contrastRatio,
  cssColour,
  parseServiceColour,
  relativeLuminance,
  Rgb,
  sectionTint,
  whiteText,
} from './text-colour';

const black = blackText;
const white = whiteText;
const someFallback = 'rgba(1,2,3,1)';
const rgbOf = (text: string) => {
  const rgb = parseServiceColour(text);
  if (!rgb) throw new Error(`${text} is no colour`);
  return rgb;
};
const textRgb = (text: string): Rgb => (text === black ? rgbOf('#000000') : rgbOf('#ffffff'));
/** `tint` ("rgba(r,g,b,a)") laid over `base`, as the page draws it. */
function tinted(base: Rgb, tint: string): Rgb {
  const [r, g, b, a] = tint.slice(5, -1).split(',').map(Number) as [number, number, number, number];
  const mix = (under: number, over: number) => Math.round(under * (1 - a) + over * a);
  return { red: mix(base.red, r), green: mix(base.green, g), blue: mix(base.blue, b) };
}

describe('the service colours of the demo get readable text', () => {
  // Every colour the demo shows: the text it gets and the contrast that text reaches.
  it.each([
    ['quick action', 'Vollalarm Löschzug Mitte', '#c62828', white, 5.62],
    ['quick action', 'Probealarm', '#ffeb3b', black, 17.2],
    ['quick action', 'Sirenenalarm Stadtgebiet', '#455a64', white, 7.24],
    ['quick action', 'Gefahrgutzug', '#ff9800', black, 9.74],
    ['quick action', 'Höhenrettung', '#1565c0', white, 5.75],
    ['quick action', 'Atemschutz-Tag', '#6a1b9a', white, 9.39],
    ['quick action', 'Dienstabend', '#9e9e9e', black, 7.84],
    ['quick action', 'Probealarm DRK', '#fff59d', black, 18.8],
    // White reached only 4.23:1 here.
    ['quick action', 'SEG Behandlung', '#e53935', black, 4.97],
    ['quick action', 'Rettungsdienst-Verstärkung', '#ffffff', black, 21],
    ['quick action', 'Betreuungszug DRK', '#00695c', white, 6.61],
    // White reached only 3.12:1 here.
    ['severity', 'Information', '#2196f3', black, 6.72],
    ['severity', 'Gering', '#4caf50', black, 7.56],
    ['severity', 'Mittel', '#ffc107', black, 12.88],
    ['severity', 'Hoch', '#ff5722', black, 6.64],
    ['severity', 'Großschadenslage', '#b71c1c', white, 6.57],
    ['severity', 'MANV 1', '#fdd835', black, 15.05],
    ['severity', 'MANV 2', '#fb8c00', black, 8.85],
    ['severity', 'MANV 3', '#d32f2f', white, 4.98],
    ['unit status', 'Einsatzbereit auf Wache', '#2e7d32', white, 5.13],
    ['unit status', 'Einsatzbereit über Funk', '#66bb6a', black, 8.88],
    ['unit status', 'Am Einsatzort', '#bf360c', white, 5.6],
    ['unit status', 'Außer Dienst', '#757575', white, 4.61],
    ['unit status', 'Anmeldung zum Einsatz', '#ffff00', black, 19.56],
    ['unit status', 'Einsatz übernommen', '#ff9800', black, 9.74],
    ['unit status', 'Patient aufgenommen', '#000080', white, 16.01],
    ['label', 'Atemschutz', '#d32f2f', white, 4.98],
    ['label', 'Maschinist', '#1976d2', white, 4.6],
    ['label', 'Gruppenführer', '#ffeb3b', black, 17.2],
    ['label', 'Zugführer', '#000000', white, 21],
    // White reached only 3.30:1 here.
    ['label', 'Sanitäter', '#43a047', black, 6.36],
    ['label', 'Drohne', '#8e24aa', white, 7.04],
    ['label', 'Zug', '#00695c', white, 6.61],
    ['label', 'Notfallsanitäter', '#e53935', black, 4.97],
    ['label', 'Bergung', '#003399', white, 10.86],
  ])('%s %s (%s) gets %s at %f:1', (_use, _name, colour, text, contrast) => {
    const look = colouredLook(colour, someFallback);
    expect(look.text).toBe(text);
    const reached = contrastRatio(rgbOf(colour), textRgb(look.text));
    expect(reached).toBeCloseTo(contrast, 2);
    expect(reached).toBeGreaterThanOrEqual(4.5);
    // The tinted section of a badge or label reads at least as well as the rest.
    expect(contrastRatio(tinted(rgbOf(colour), sectionTint(look)), textRgb(look.text))).toBeGreaterThanOrEqual(reached);
  });
});

describe('every colour the service may choose gets readable text', () => {
  // All 4096 short colours, and the colours around the point where black and white read the
  // same: the better of the two never falls below 4.58:1.
  const shortColours = Array.from({ length: 4096 }, (_, n) => `#${n.toString(16).padStart(3, '0')}`);
  const nearTheTie = Array.from({ length: 64 }, (_, n) => cssColour({ red: 118 + n, green: 118 + n, blue: 118 + n }));

  it.each([
    ['the short colours', shortColours],
    ['the greys near the tie', nearTheTie],
  ])('%s', (_what, colours) => {
    for (const colour of colours) {
      const look = colouredLook(colour, someFallback);
      const reached = contrastRatio(rgbOf(colour), textRgb(look.text));
      const other = contrastRatio(rgbOf(colour), textRgb(look.text === black ? white : black));
      expect(reached, colour).toBeGreaterThanOrEqual(other);
      expect(reached, colour).toBeGreaterThan(4.58);
    }
  });
});

describe('the colour text of the service', () => {
  it.each([
    { case: 'six digits', text: '#2196f3', rgb: { red: 0x21, green: 0x96, blue: 0xf3 } },
    { case: 'upper case', text: '#FFCC00', rgb: { red: 255, green: 204, blue: 0 } },
    { case: 'blanks around it', text: '  #FFCC00  ', rgb: { red: 255, green: 204, blue: 0 } },
    { case: 'without "#"', text: 'ffcc00', rgb: { red: 255, green: 204, blue: 0 } },
    { case: 'the short form', text: '#fff', rgb: { red: 255, green: 255, blue: 255 } },
    { case: 'the short form, upper case, without "#"', text: 'F80', rgb: { red: 255, green: 0x88, blue: 0 } },
    { case: 'empty', text: '', rgb: undefined },
    { case: 'two "#"', text: '##ffffff', rgb: undefined },
    { case: 'five digits', text: '#fffff', rgb: undefined },
    { case: 'eight digits', text: '#ffffff00', rgb: undefined },
    { case: 'a letter that is no digit', text: '#ffffzz', rgb: undefined },
    { case: 'a sign', text: '#-1ffff', rgb: undefined },
    { case: 'a blank inside', text: '#ff ff ff', rgb: undefined },
    { case: 'a colour name', text: 'red', rgb: undefined },
  ])('$case ($text)', ({ text, rgb }) => {
    expect(parseServiceColour(text)).toEqual(rgb);
  });
});

describe('the look of a coloured element', () => {
  it.each([
    { case: 'black on white', colour: '#ffffff', look: { background: '#ffffff', text: black, blackText: true } },
    { case: 'white on black', colour: '#000000', look: { background: '#000000', text: white, blackText: false } },
    { case: 'the short form is drawn in full', colour: ' #FFF ', look: { background: '#ffffff', text: black, blackText: true } },
    { case: 'a colour without "#" is still drawn', colour: 'FFFF00', look: { background: '#ffff00', text: black, blackText: true } },
    { case: 'navy', colour: '#000080', look: { background: '#000080', text: white, blackText: false } },
    { case: 'an empty colour keeps the fallback', colour: '', look: { background: '', text: someFallback } },
    { case: 'an unreadable colour keeps the fallback', colour: '#1g1g1g', look: { background: '#1g1g1g', text: someFallback } },
  ])('$case', ({ colour, look }) => {
    expect(colouredLook(colour, someFallback)).toEqual(look);
  });

  it('measures luminance and contrast as WCAG 2 does', () => {
    expect(relativeLuminance(rgbOf('#000'))).toBe(0);
    expect(relativeLuminance(rgbOf('#fff'))).toBe(1);
    expect(contrastRatio(rgbOf('#fff'), rgbOf('#000'))).toBe(21);
    expect(contrastRatio(rgbOf('#000'), rgbOf('#fff'))).toBe(21);
    expect(contrastRatio(rgbOf('#777'), rgbOf('#fff'))).toBeCloseTo(4.48, 2);
  });
});
