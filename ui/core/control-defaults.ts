import { EnvironmentProviders, inject, makeEnvironmentProviders, provideEnvironmentInitializer } from '@angular/core';
import { MAT_BUTTON_TOGGLE_DEFAULT_OPTIONS } from '@angular/material/button-toggle';
import { MAT_CARD_CONFIG } from '@angular/material/card';
import { MAT_FORM_FIELD_DEFAULT_OPTIONS } from '@angular/material/form-field';
import { MAT_ICON_DEFAULT_OPTIONS, MatIconRegistry } from '@angular/material/icon';
import { DomSanitizer } from '@angular/platform-browser';

/**
 * How the controls of every page look: outlined cards and form fields, button toggles without
 * a check mark, the variable symbol font for icons and the brand mark as the icon "tw", drawn
 * in the text colour around it like the font's icons, so that it reads on a button of either
 * colour scheme. Given to the routes whose pages show controls rather than to the whole
 * program, so that the controls load with the first page that shows them.
 */
export function provideControlDefaults(): EnvironmentProviders {
  return makeEnvironmentProviders([
    { provide: MAT_CARD_CONFIG, useValue: { appearance: 'outlined' } },
    { provide: MAT_BUTTON_TOGGLE_DEFAULT_OPTIONS, useValue: { hideSingleSelectionIndicator: true } },
    {
      provide: MAT_FORM_FIELD_DEFAULT_OPTIONS,
      useValue: { appearance: 'outline', subscriptSizing: 'dynamic' },
    },
    { provide: MAT_ICON_DEFAULT_OPTIONS, useValue: { fontSet: 'material-symbols-outlined-variable' } },
    provideEnvironmentInitializer(() =>
      inject(MatIconRegistry).addSvgIcon('tw', inject(DomSanitizer).bypassSecurityTrustResourceUrl('assets/mark.svg')),
    ),
  ]);
}
