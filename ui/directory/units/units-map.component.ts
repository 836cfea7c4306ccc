import { DOCUMENT } from '@angular/common';
import { ChangeDetectionStrategy, Component, computed, effect, inject, input, output, signal, untracked } from '@angular/core';
import { MatIconButton } from '@angular/material/button';
import { MatIcon } from '@angular/material/icon';
import {
  ControlComponent,
  GeoJSONSourceComponent,
  LayerComponent,
  MapComponent,
  MarkerComponent,
} from '@maplibre/ngx-maplibre-gl';
import type { BBox, Feature, Point } from 'geojson';
import type { ErrorEvent, LngLatBoundsLike, Map as MapLibreMap, MapSourceDataEvent } from 'maplibre-gl';

import { DarkModeService } from '../../core/theme/dark-mode.service';
import { BaseMapAvailability } from './base-map-availability';
import { linkMapStyleSheet } from './map-style-sheet';
import { PLAIN_STYLE, versatilesStyles } from './map-styles';
import { DEFAULT_POINT, UnitClusters, UnitData } from './unit-data';
import { UnitMapMarker, unitMapMarkers } from './unit-markers';
import { MarkerControlDirective } from './marker-control.directive';
import { UnitMarkerComponent } from './unit-marker.component';

export const UNIT_SOURCE = 'unit-clusters';
/** An invisible circle per drawn feature: the renderer reports through it what it draws. */
const UNIT_ANCHOR_LAYER = 'unit-clusters-anchor';
const FIT_PADDING = 128;
const FIT_MAX_ZOOM = 12;
const EMPTY_CLUSTERS: UnitClusters = { type: 'FeatureCollection', features: [] };

/**
 * The units on a map: nearby units as one marker, markers that the renderer merges at the current
 * zoom level as a count, the map's own controls, and the view fitted to all units. Without the
 * tile service the units stay on a plain background with a notice until the service answers.
 */
@Component({
  selector: 'app-units-map',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [
    MapComponent,
    GeoJSONSourceComponent,
    LayerComponent,
    MarkerComponent,
    ControlComponent,
    MatIconButton,
    MatIcon,
    UnitMarkerComponent,
    MarkerControlDirective,
  ],
  providers: [BaseMapAvailability],
  host: { '[attr.data-map-style]': 'styleName()' },
  styles: `
    :host {
      position: relative;
      display: block;
    }
    mgl-map {
      display: block;
      width: 100%;
      height: 100%;
      background: var(--mat-sys-surface-container-high);
    }
    .marker-button {
      display: block;
      padding: 0;
      border: none;
      background: none;
      color: inherit;
      cursor: pointer;
    }
    .marker-button:focus-visible {
      outline: 3px solid var(--mat-sys-primary);
      outline-offset: 2px;
      border-radius: var(--mat-sys-corner-medium);
    }
    .count {
      display: flex;
      align-items: center;
      justify-content: center;
      min-width: 2rem;
      min-height: 2rem;
      padding: 0 0.25rem;
      border: 3px solid var(--mat-sys-secondary);
      border-radius: var(--mat-sys-corner-full);
      background: var(--mat-sys-surface-container);
      color: var(--mat-sys-on-surface);
      font: var(--mat-sys-label-large);
    }
    .round {
      border-radius: var(--mat-sys-corner-full);
      background: var(--mat-sys-surface-container);
      color: var(--mat-sys-on-surface);
      box-shadow: var(--mat-sys-level1);
    }
    .zoom-controls {
      display: flex;
      flex-direction: column;
      gap: 0.5rem;
      margin: 0.5rem;
    }
    .fit-control {
      margin: 0.5rem;
    }
    .attribution {
      margin: 0.5rem;
      padding: 0.125rem 0.625rem;
      border-radius: var(--mat-sys-corner-full);
      background: var(--mat-sys-surface-container);
      color: var(--mat-sys-on-surface);
      font: var(--mat-sys-body-small);
    }
    .attribution a {
      color: var(--mat-sys-primary);
      text-decoration: underline;
    }
    .notice {
      position: absolute;
      top: 0.5rem;
      left: 50%;
      transform: translateX(-50%);
      max-width: calc(100% - 8rem);
      padding: 0.375rem 0.875rem;
      border-radius: var(--mat-sys-corner-full);
      background: var(--mat-sys-inverse-surface);
      color: var(--mat-sys-inverse-on-surface);
      font: var(--mat-sys-body-medium);
      text-align: center;
      pointer-events: none;
    }
  `,
  template: `
    <mgl-map
      [mapStyle]="mapStyle()"
      [zoom]="[initialZoom]"
      [center]="initialCenter"
      [bounds]="initialBounds"
      [fitBoundsOptions]="fitOptions"
      [dragRotate]="false"
      [attributionControl]="false"
      [canvasContextAttributes]="{ preserveDrawingBuffer: true }"
      (mapLoad)="onMapLoad($event)"
      (move)="drawMarkers()"
      (moveEnd)="drawMarkers()"
      (sourceData)="onSourceData($event)"
      (mapError)="onMapError($event)"
    >
      <mgl-geojson-source [id]="unitSource" [data]="clusters()" [cluster]="true" [clusterRadius]="25" [generateId]="true" />
      <mgl-layer
        [id]="anchorLayer"
        type="circle"
        [source]="unitSource"
        [paint]="{ 'circle-radius': 0, 'circle-opacity': 0, 'circle-stroke-width': 0 }"
      />

      @for (marker of markers(); track marker.key) {
        @if (marker.kind === 'count') {
          <mgl-marker [lngLat]="marker.position" anchor="center">
            <button
              type="button"
              class="marker-button count"
              appMarkerControl
              [attr.aria-label]="marker.count + ' Einheiten, heranzoomen'"
              (click)="flyTo(marker.position, 13)"
            >
              {{ marker.count }}
            </button>
          </mgl-marker>
        } @else {
          <mgl-marker [lngLat]="marker.position" anchor="bottom" [offset]="[0, -4]">
            <button type="button" class="marker-button" appMarkerControl (click)="flyTo(marker.position, 16)">
              <app-unit-marker [points]="marker.points" />
            </button>
          </mgl-marker>
        }
      }

      <mgl-control position="bottom-left">
        <div class="attribution">
          ©
          <a href="https://www.openstreetmap.org/copyright" target="_blank" rel="noopener">OpenStreetMap</a>
          contributors
        </div>
      </mgl-control>
      <mgl-control position="top-right">
        <div class="zoom-controls">
          <button mat-icon-button class="round" aria-label="Vergrößern" (click)="map?.zoomIn()">
            <mat-icon>add</mat-icon>
          </button>
          <button mat-icon-button class="round" aria-label="Verkleinern" (click)="map?.zoomOut()">
            <mat-icon>remove</mat-icon>
          </button>
          <button mat-icon-button class="round" aria-label="Einheiten neu laden" (click)="reload.emit()">
            <mat-icon>rotate_right</mat-icon>
          </button>
        </div>
      </mgl-control>
      @if (boundingbox(); as bbox) {
        <mgl-control position="bottom-right">
          <button mat-icon-button class="round fit-control" aria-label="Alle Einheiten zeigen" (click)="fit(bbox, true)">
            <mat-icon>fit_screen</mat-icon>
          </button>
        </mgl-control>
      }
    </mgl-map>
    @if (!baseMap.available()) {
      <p class="notice" role="status">Grundkarte nicht erreichbar – die Einheiten werden ohne Karte gezeigt.</p>
    }
  `,
})
export class UnitsMapComponent {
  /** The unit data of the last successful read; undefined before the first one. */
  readonly data = input<UnitData | undefined>();
  /** The user asked to read the units again. */
  readonly reload = output<void>();

  protected readonly baseMap = inject(BaseMapAvailability);
  private readonly darkMode = inject(DarkModeService).systemPrefersDarkMode;

  protected readonly unitSource = UNIT_SOURCE;
  protected readonly anchorLayer = UNIT_ANCHOR_LAYER;
  protected readonly fitOptions = { padding: FIT_PADDING, maxZoom: FIT_MAX_ZOOM, animate: false };

  protected readonly styleName = computed(() => (!this.baseMap.available() ? 'plain' : this.darkMode() ? 'dark' : 'light'));
  protected readonly mapStyle = computed(() => {
    const name = this.styleName();
    return name === 'plain' ? PLAIN_STYLE : name === 'dark' ? versatilesStyles().DARK : versatilesStyles().LIGHT;
  });
  protected readonly clusters = computed(() => this.data()?.unitClusters ?? EMPTY_CLUSTERS);
  protected readonly boundingbox = computed(() => this.data()?.boundingbox ?? null);
  protected readonly markers = signal<UnitMapMarker[]>([]);

  // The view the map is created with: fitted to the units when they are known already.
  protected readonly initialZoom = 10;
  protected readonly initialCenter = DEFAULT_POINT;
  protected readonly initialBounds = (untracked(this.boundingbox) ?? undefined) as LngLatBoundsLike | undefined;

  protected map: MapLibreMap | undefined;
  private fittedTo: BBox | null = untracked(this.boundingbox);

  constructor() {
    linkMapStyleSheet(inject(DOCUMENT));
    effect(() => {
      const bbox = this.boundingbox();
      if (!this.map || !bbox || sameBox(bbox, this.fittedTo)) return;
      untracked(() => this.fit(bbox, false));
    });
  }

  protected onMapLoad(map: MapLibreMap): void {
    this.map = map;
    const bbox = untracked(this.boundingbox);
    if (bbox && !sameBox(bbox, this.fittedTo)) this.fit(bbox, false);
    this.drawMarkers();
  }

  protected onSourceData(event: MapSourceDataEvent): void {
    if (event.sourceId === UNIT_SOURCE && event.isSourceLoaded) this.drawMarkers();
  }

  /** One marker per feature of the units' source that the renderer draws now. */
  protected drawMarkers(): void {
    const map = this.map;
    // While a new style is being set up the source is not drawn yet: the markers stay as they are.
    if (!map?.getLayer(UNIT_ANCHOR_LAYER) || !map.getSource(UNIT_SOURCE) || !map.isSourceLoaded(UNIT_SOURCE)) return;
    const features = map.queryRenderedFeatures({ layers: [UNIT_ANCHOR_LAYER] }) as unknown as Feature<Point>[];
    this.markers.set(unitMapMarkers(features));
  }

  protected onMapError(event: ErrorEvent & { sourceId?: string }): void {
    if (event.sourceId === UNIT_SOURCE || (event.error as Error | undefined)?.name === 'AbortError') return;
    this.baseMap.reportFailure();
  }

  protected flyTo(position: [number, number], zoom: number): void {
    this.map?.flyTo({ center: position, zoom });
  }

  /** Fits the view to the units: at once when the data arrives, animated from the fit button. */
  protected fit(bbox: BBox, animate: boolean): void {
    this.fittedTo = bbox;
    this.map?.fitBounds(bbox as LngLatBoundsLike, { padding: FIT_PADDING, maxZoom: FIT_MAX_ZOOM, animate });
  }
}

function sameBox(a: BBox, b: BBox | null): boolean {
  return b !== null && a.length === b.length && a.every((value, index) => value === b[index]);
}
