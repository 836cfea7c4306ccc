// The journal list as a screen whose data differs between organisations 1 and 2 of the demo
// data: what each one shows, and a reading of the page that both flavours' tests run in it.
import { isDeepStrictEqual } from 'node:util';
import { waitFor } from './processes.mjs';

/** Organisation 1's 14 open events, newest first. */
export const openEventsOfOrganisation1 = [
  'Ölspur Kirchweg',
  'Verkehrsunfall B57 eingeklemmte Person',
  'Brand Lagerhalle Industriestraße',
  'Person in Notlage Wohnung',
  'Wasserrohrbruch Marktplatz',
  'BMA Gymnasium am Park',
  'Rauchentwicklung Keller Bahnhofstraße',
  'Tierrettung Katze auf Dach',
  'Baum auf Fahrbahn L232',
  'Gasgeruch Schulstraße',
  'Unwetter Musterstadt-Nord',
  'Türöffnung akut',
  'Sturmschaden Sporthalle',
  'Fahrzeugbrand A44',
];

/** The first page of each organisation's open events, newest first, under the switcher's name. */
export const openJournals = {
  1: { organisation: 'Feuerwehr Musterstadt', rows: openEventsOfOrganisation1.slice(0, 10) },
  2: { organisation: 'DRK Kreisverband Musterkreis', rows: ['Sanitätsdienst Stadtfest', 'MANV Busunfall A4', 'Verlegung Intensivpatient'] },
};

/** What `journalShown` reads while organisation `id`'s journal is on the screen. */
export const journalShownOf = (id) => ({ path: `/${id}/journal`, ...openJournals[id], linksTo: [String(id)] });

/**
 * Runs in the page: the address, the organisation the switcher shows, the list's rows and the
 * organisations their links lead into; null while the list or its rows are not there.
 */
export function journalShown() {
  const list = document.querySelector('app-journal-list');
  const rows = [...(list?.querySelectorAll('mat-nav-list a') ?? [])];
  if (!list || list.querySelector('app-query-pending') || rows.length === 0) return null;
  const text = (node) => node?.textContent.replace(/\s+/g, ' ').trim() ?? null;
  return {
    path: location.pathname,
    organisation: text(document.querySelector('mat-select[aria-label="Organisation"] .mat-mdc-select-value')),
    rows: rows.map((row) => text(row.querySelector('.mat-mdc-list-item-title'))),
    linksTo: [...new Set(rows.map((row) => row.getAttribute('href').split('/')[1]))],
  };
}

/**
 * Waits until `read` (a reading of the page by `journalShown`) finds the journal of
 * organisation `id` on the screen under its address; a timeout names what it saw last.
 */
export async function waitForJournalOf(read, id, what) {
  let seen;
  await waitFor(
    async () => {
      seen = await read();
      return isDeepStrictEqual(seen, journalShownOf(id));
    },
    { timeoutMs: 20000, what },
  ).catch((error) => {
    error.message += `\nseen: ${JSON.stringify(seen)}`;
    throw error;
  });
}
