import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';

export type AvatarSize = 'xxl' | 'xl' | 'large' | 'small' | 'xs';

/** Background and text colour of the initials, indexed by `getAvatarColors`. */
export const avatarColorPairs: readonly { background: string; text: string }[] = [
  { background: '#e3f5f9', text: '#00548c' },
  { background: '#faeefb', text: '#822198' },
  { background: '#f1f0ff', text: '#5d26ce' },
  { background: '#ffecf0', text: '#9f0951' },
  { background: '#ffefe4', text: '#9c2300' },
  { background: '#e0f9d9', text: '#025f00' },
];

/**
 * The colour pair (an index into `avatarColorPairs`) for a user's initials: the same initials
 * always get the same colours. 0 for initials shorter than two characters.
 */
export function getAvatarColors(slug: string | null | undefined): number {
  if (!slug || slug.length < 2) return 0;
  const upper = slug.toUpperCase();
  return (upper.charCodeAt(0) + upper.charCodeAt(1)) % avatarColorPairs.length;
}

/** The availability dot's class by user status; other values show no colour. */
const statusClasses: Readonly<Record<number, string>> = {
  0: 'status-not-available',
  1: 'status-available',
  2: 'status-in-event',
};

/** A user's picture, or their initials on a colour of their own, with an optional availability dot. */
@Component({
  selector: 'avatar',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { '[class]': '"size-" + size()' },
  styles: `
    :host {
      --avatar-diameter: 40px;
      --avatar-font: 20px;
      --dot-size: 10px;
      --dot-bottom: 0px;
      --dot-right: 5px;
      position: relative;
      display: inline-block;
      width: var(--avatar-diameter);
      height: var(--avatar-diameter);
      flex: none;
      cursor: pointer;
      font-weight: 500;
    }
    :host(.size-xxl) { --avatar-diameter: 96px; --avatar-font: 44px; --dot-size: 15px; --dot-bottom: 7.5px; --dot-right: 7.5px; }
    :host(.size-xl) { --avatar-diameter: 72px; --avatar-font: 32px; --dot-size: 12.5px; --dot-bottom: 5px; --dot-right: 5px; }
    :host(.size-small) { --avatar-diameter: 24px; --avatar-font: 15px; }
    :host(.size-xs) { --avatar-diameter: 18px; --avatar-font: 11px; }
    .picture, .initials {
      display: block;
      width: var(--avatar-diameter);
      height: var(--avatar-diameter);
      border-radius: 50%;
    }
    .picture { object-fit: cover; user-select: none; -webkit-user-drag: none; }
    .initials {
      display: flex;
      align-items: center;
      justify-content: center;
      font-size: var(--avatar-font);
      line-height: 1;
      user-select: none;
    }
    .status-dot {
      position: absolute;
      bottom: var(--dot-bottom);
      right: var(--dot-right);
      width: var(--dot-size);
      height: var(--dot-size);
      border-radius: 50%;
    }
    .status-not-available { background-color: #f44336; }
    .status-available { background-color: #00e676; }
    .status-in-event { background-color: #006df6; }
  `,
  template: `
    @if (userAvatarURL()) {
      <img class="picture" [src]="userAvatarURL()" [alt]="'Avater von ' + userSlug()" draggable="false" />
    } @else {
      <span class="initials" [style.background-color]="colors().background" [style.color]="colors().text">{{
        userSlug()
      }}</span>
    }
    @if (showStatus() && userStatus() >= 0) {
      <span class="status-dot" [class]="statusClass()"></span>
    }
  `,
})
export class AvatarComponent {
  readonly userSlug = input('');
  readonly userAvatarURL = input('');
  readonly userStatus = input(0);
  readonly showStatus = input(true);
  readonly size = input<AvatarSize>('large');

  protected readonly colors = computed(() => avatarColorPairs[getAvatarColors(this.userSlug())]);
  protected readonly statusClass = computed(() => statusClasses[this.userStatus()] ?? '');
}
