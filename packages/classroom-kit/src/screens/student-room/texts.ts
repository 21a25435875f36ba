// The room's texts at the class level: a tier text reads its `_g12` or
// `_g612` variant when the Vietnamese table has one, else the plain key.

import { useMemo } from 'react';
import { useRoomT, type Lookup, type TextOptions } from '../../i18n/language';
import { kitTables } from '../../i18n/tables';
import type { UiLevel } from '../../board/screens/levels';

const SUFFIX: Readonly<Record<UiLevel, string>> = { G1_2: '_g12', G3_5: '', G6_12: '_g612' };

export function roomTierKey(key: string, level: UiLevel): string {
  const suffix = SUFFIX[level];
  return suffix && kitTables.vi.room[key + suffix] !== undefined ? key + suffix : key;
}

export interface RoomTexts {
  t: Lookup;
  tier(key: string, options?: TextOptions): string;
}

export function useRoomTexts(level: UiLevel): RoomTexts {
  const t = useRoomT();
  return useMemo(() => ({ t, tier: (key, options) => t(roomTierKey(key, level), options) }), [t, level]);
}
