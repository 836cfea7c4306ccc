import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { QueryErrorComponent } from './query-error.component';
import { QueryPendingComponent, QueryPendingTone } from './query-pending.component';

@Component({
  imports: [QueryPendingComponent, QueryErrorComponent],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @switch (status()) {
      @case ('pending') {
        @if (tone(); as chosen) {
          <app-query-pending class="h-12 w-full" [tone]="chosen" />
        } @else {
          <app-query-pending class="h-12 w-full" />
        }
      }
      @case ('error') {
        @if (message(); as text) {
          <app-query-error [message]="text" [textShown]="textShown()" />
        } @else {
          <app-query-error />
        }
      }
      @default {
        <p>Inhalt</p>
      }
    }
  `,
})
class ScreenComponent {
  readonly status = signal<'pending' | 'error' | 'success'>('pending');
  readonly tone = signal<QueryPendingTone | undefined>(undefined);
  readonly message = signal('');
  readonly textShown = signal(true);
}

describe('query states', () => {
  function render() {
    const fixture = TestBed.createComponent(ScreenComponent);
    fixture.detectChanges();
    return { fixture, screen: fixture.componentInstance, element: fixture.nativeElement as HTMLElement };
  }

  it('pulses in the chosen tone and keeps the size the screen gives it', () => {
    const { fixture, screen, element } = render();
    const placeholder = () => element.querySelector('app-query-pending')!;
    // By default a level above the surface-container ground that screens stand on.
    expect([...placeholder().classList].sort()).toEqual(
      ['animate-pulse', 'bg-surface-container-highest', 'block', 'h-12', 'rounded-2xl', 'w-full'].sort(),
    );
    expect(placeholder().getAttribute('aria-busy')).toBe('true');

    screen.tone.set('surface-container-high');
    fixture.detectChanges();
    expect(placeholder().classList).toContain('bg-surface-container-high');
    expect(placeholder().classList).not.toContain('bg-surface-container');
    expect(placeholder().classList).toContain('h-12');
  });

  it('shows a German text in the error colours, and the content once loaded', () => {
    const { fixture, screen, element } = render();
    screen.status.set('error');
    fixture.detectChanges();
    const block = element.querySelector('app-query-error')!;
    expect(block.textContent?.trim()).toBe('Fehler beim Laden der Daten.');
    expect(block.classList).toContain('bg-error-container');
    expect(block.getAttribute('role')).toBe('alert');

    screen.message.set('Fehler bei der Autorisierung.');
    fixture.detectChanges();
    expect(element.querySelector('app-query-error')!.textContent?.trim()).toBe('Fehler bei der Autorisierung.');

    // Where the layout wants the bare block, the text is still there for screen readers.
    screen.textShown.set(false);
    fixture.detectChanges();
    const hidden = element.querySelector('app-query-error span')!;
    expect(hidden.classList).toContain('sr-only');
    expect(hidden.textContent?.trim()).toBe('Fehler bei der Autorisierung.');
    expect(element.querySelector('app-query-error')!.getAttribute('role')).toBe('alert');

    screen.status.set('success');
    fixture.detectChanges();
    expect(element.querySelector('app-query-pending, app-query-error')).toBeNull();
    expect(element.textContent?.trim()).toBe('Inhalt');
  });
});
