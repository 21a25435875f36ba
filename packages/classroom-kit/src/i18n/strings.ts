// Registering the kit tables with an i18next instance.

import type { i18n as I18n } from 'i18next';
import { missingEntries, type TextTree } from './merge';
import { kitTables, tableLangs, type KitNamespace } from './tables';

export type TextStore = Pick<I18n, 'getResourceBundle' | 'addResourceBundle' | 'hasResourceBundle'>;

// Tables already merged into each store, so that every screen mounting a
// lookup does not walk thousands of keys again.
const merged = new WeakMap<TextStore, Set<string>>();

function register(i18n: TextStore, namespaces: readonly KitNamespace[]): void {
  let done = merged.get(i18n);
  if (!done) merged.set(i18n, (done = new Set()));
  for (const lang of tableLangs) {
    for (const ns of namespaces) {
      const id = `${lang}/${ns}`;
      if (done.has(id) && i18n.hasResourceBundle(lang, ns)) continue;
      const have: unknown = i18n.getResourceBundle(lang, ns);
      const add = missingEntries(typeof have === 'object' && have ? (have as TextTree) : undefined, kitTables[lang][ns]);
      // Nothing missing: leave the store alone, so a second call is silent.
      if (add) i18n.addResourceBundle(lang, ns, add, true, false);
      done.add(id);
    }
  }
}

export function addRoomStrings(i18n: TextStore): void {
  register(i18n, ['room']);
}

export function addReviewStrings(i18n: TextStore): void {
  register(i18n, ['records', 'review']);
}
