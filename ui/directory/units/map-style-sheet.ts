/** MapLibre's style sheet, built beside the program's own but not linked by the document. */
const STYLE_SHEET_ID = 'maplibre-gl-style-sheet';
const STYLE_SHEET_FILE = 'maplibre-gl.css';

/**
 * Links the renderer's style sheet (its canvas, marker and control layout) once, when the first
 * map is made, so that screens without a map do not load it at start.
 */
export function linkMapStyleSheet(document: Document): void {
  if (document.getElementById(STYLE_SHEET_ID)) return;
  const link = document.createElement('link');
  link.id = STYLE_SHEET_ID;
  link.rel = 'stylesheet';
  link.href = STYLE_SHEET_FILE;
  document.head.append(link);
}
