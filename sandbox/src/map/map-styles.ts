/*
 * The style documents of the tile service, made by @versatiles/style (the version the user
 * interface builds its own styles with) for this sandbox's service address, with German
 * labels. Made on the first request for each (about a tenth of a second) and kept.
 */

export const STYLE_NAMES = ['colorful', 'graybeard'] as const;
export type StyleName = (typeof STYLE_NAMES)[number];

export class MapStyles {
  private readonly made = new Map<StyleName, Promise<string>>();

  constructor(private readonly baseUrl: string) {}

  static isStyleName(name: string): name is StyleName {
    return (STYLE_NAMES as readonly string[]).includes(name);
  }

  /** The style document as JSON text. */
  document(name: StyleName): Promise<string> {
    let pending = this.made.get(name);
    if (!pending) {
      pending = import('@versatiles/style').then((styles) => JSON.stringify(styles[name]({ baseUrl: this.baseUrl, language: 'de' })));
      this.made.set(name, pending);
    }
    return pending;
  }
}
