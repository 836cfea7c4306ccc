import { ChangeDetectionStrategy, Component } from '@angular/core';
import { MatIcon } from '@angular/material/icon';

/** The brand on the surface: shown for every address until the real route table lands. */
@Component({
  selector: 'app-start',
  imports: [MatIcon],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: {
    class: 'flex h-full w-full flex-col items-center justify-center gap-6 bg-surface-container',
  },
  template: `
    <img src="assets/logo_long.svg" alt="" class="h-16 w-auto max-w-[80vw] md:h-20" />
    <h1 class="title-large m-0 text-on-surface">Tarnwell Orvane</h1>
    <mat-icon class="text-primary!" aria-hidden="true">home</mat-icon>
  `,
})
export class StartComponent {}
