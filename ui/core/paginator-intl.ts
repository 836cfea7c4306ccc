import { Injectable } from '@angular/core';
import { MatPaginatorIntl } from '@angular/material/paginator';

/** "Seite <n> von <pages>" from the zero-based page index; an empty list has one page. */
export function germanRangeLabel(page: number, pageSize: number, length: number): string {
  const pages = length === 0 || pageSize <= 0 ? 1 : Math.ceil(length / pageSize);
  return `Seite ${page + 1} von ${pages}`;
}

@Injectable()
export class GermanPaginatorIntl extends MatPaginatorIntl {
  override firstPageLabel = 'Erste Seite';
  override itemsPerPageLabel = 'Ergebnisse pro Seite:';
  override lastPageLabel = 'Letzte Seite';
  override nextPageLabel = 'Nächste Seite';
  override previousPageLabel = 'Vorherige Seite';
  override getRangeLabel = germanRangeLabel;
}
