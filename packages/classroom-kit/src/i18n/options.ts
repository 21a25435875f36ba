// The i18next settings every instance of this front end shares.

import type { InitOptions } from 'i18next';

export const i18nOptions = {
  lng: 'vi',
  fallbackLng: 'vi',
  // React escapes what it renders; escaping here would show entities.
  interpolation: { escapeValue: false },
  // Group entries such as the list of day names come back whole.
  returnObjects: true,
  // Every text is in the bundle, so start-up needs no waiting.
  initAsync: false,
} satisfies InitOptions;
