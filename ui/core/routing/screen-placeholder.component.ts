import { ChangeDetectionStrategy, Component, input } from '@angular/core';

/**
 * Stands in for a screen whose feature is not built yet: its German name and nothing else,
 * so that the route table, its guards and the navigation can already be used.
 */
@Component({
  selector: 'app-screen-placeholder',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'home-container' },
  template: `
    <div class="rounded-2xl bg-surface p-4 text-on-surface">
      <h1 class="title-large m-0">{{ name() }}</h1>
      <p class="m-0 mt-2 text-on-surface-variant">wird vorbereitet</p>
    </div>
  `,
})
export class ScreenPlaceholderComponent {
  /** The screen's name, bound from the route's data. */
  readonly name = input('');
}
