// Start-up of the text layer and the app screens' lookup.

import i18next, { type i18n as I18n } from 'i18next';
import { useCallback } from 'react';
import { initReactI18next, useTranslation } from 'react-i18next';
import { i18nOptions } from '@moravine/classroom-kit/i18n/options';
import type { Lookup, RoomLanguage } from '@moravine/classroom-kit/i18n/index';
import type { RoomLanguage as ServerRoomLanguage } from '../api';
import { vi } from './vi';

export { vi } from './vi';

// The kit names the server's languages itself; this fails to compile when they part.
type Same<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false;
export const roomLanguagesMatch: Same<RoomLanguage, ServerRoomLanguage> = true;

// This build's audience: a key `x_student` wins over `x` where both exist.
const AUDIENCE = 'student';

/**
 * Sets up `instance` (the shared one by default) with the app's table; safe
 * to call again. The kit's tables (room, records, review) come with the
 * screens that show them: their first lookup adds them.
 */
export function initI18n(instance: I18n = i18next): I18n {
  if (!instance.isInitialized) {
    instance.use(initReactI18next);
    // Every text is in the bundle: a failed start-up changes nothing the screens need.
    instance.init({ ...i18nOptions, resources: { vi: { translation: vi } } }).catch(() => undefined);
  }
  return instance;
}

/** Lookups in the app's table, with the student's variants. */
export function useT(): Lookup {
  const { t } = useTranslation();
  return useCallback<Lookup>((key, options) => t(key, { ...options, context: AUDIENCE }) as string, [t]);
}

/** The day names, from Sunday. */
export function useDayNames(): readonly string[] {
  const { t } = useTranslation();
  const names: unknown = t('dow', { returnObjects: true });
  return Array.isArray(names) ? (names as string[]) : vi.dow;
}
