import { TestBed } from '@angular/core/testing';

import { AvatarComponent, avatarColorPairs, getAvatarColors } from './avatar.component';

describe('getAvatarColors', () => {
  it.each([
    { slug: 'eva', pair: 5 }, // "E" 69 + "V" 86 = 155
    { slug: 'EV', pair: 5 },
    { slug: 'AB', pair: 5 }, // 65 + 66 = 131
    { slug: 'MA', pair: 4 }, // 77 + 65 = 142
    { slug: 'zo', pair: 1 }, // "Z" 90 + "O" 79 = 169
    { slug: 'JO', pair: 3 }, // 74 + 79 = 153
    { slug: 'äö', pair: 2 }, // "Ä" 196 + "Ö" 214 = 410
    { slug: 'E', pair: 0 },
    { slug: '', pair: 0 },
    { slug: undefined, pair: 0 },
  ])('gives "$slug" the colour pair $pair', ({ slug, pair }) => {
    expect(getAvatarColors(slug)).toBe(pair);
  });
});

function render(inputs: Record<string, unknown>) {
  const fixture = TestBed.createComponent(AvatarComponent);
  for (const [name, value] of Object.entries(inputs)) fixture.componentRef.setInput(name, value);
  fixture.detectChanges();
  return fixture.nativeElement as HTMLElement;
}

describe('AvatarComponent', () => {
  it('shows the initials on their colour pair when there is no picture', () => {
    const element = render({ userSlug: 'EV' });
    const initials = element.querySelector<HTMLElement>('.initials')!;
    expect(initials.textContent?.trim()).toBe('EV');
    expect(initials.style.backgroundColor).toBe('rgb(224, 249, 217)');
    expect(initials.style.color).toBe('rgb(2, 95, 0)');
    expect(avatarColorPairs[5]).toEqual({ background: '#e0f9d9', text: '#025f00' });
    expect(element.querySelector('img')).toBeNull();
  });

  it('shows the picture instead of the initials, not draggable, with its alternative text', () => {
    const element = render({ userSlug: 'EV', userAvatarURL: 'https://example.org/eva.png' });
    const picture = element.querySelector('img')!;
    expect(picture.getAttribute('src')).toBe('https://example.org/eva.png');
    expect(picture.alt).toBe('Avater von EV');
    expect(picture.getAttribute('draggable')).toBe('false');
    expect(element.querySelector('.initials')).toBeNull();
  });

  it.each([
    { userStatus: 0, showStatus: true, dot: 'status-not-available' },
    { userStatus: 1, showStatus: true, dot: 'status-available' },
    { userStatus: 2, showStatus: true, dot: 'status-in-event' },
    { userStatus: 1, showStatus: false, dot: null },
    { userStatus: -1, showStatus: true, dot: null },
  ])('with status $userStatus and showStatus $showStatus shows the dot $dot', ({ userStatus, showStatus, dot }) => {
    const element = render({ userSlug: 'EV', userStatus, showStatus });
    const shown = element.querySelector('.status-dot');
    expect(shown ? [...shown.classList].filter((name) => name.startsWith('status-') && name !== 'status-dot') : null).toEqual(
      dot ? [dot] : null,
    );
  });

  it('carries its size as a class, "large" by default', () => {
    expect(render({}).classList).toContain('size-large');
    expect(render({ size: 'xs' }).classList).toContain('size-xs');
  });
});
