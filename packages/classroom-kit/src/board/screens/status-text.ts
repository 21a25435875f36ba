// The status chip's sentence for a student mode, in the level's wording.

import type { StudentMode } from '../model/perm';
import { tierT, type UiLevel } from './levels';
import type { Translate } from './texts';

const KEYS: Readonly<Record<StudentMode, string>> = {
  granted: 'stGranted',
  all: 'stAll',
  readonly: 'stReadonly',
  onboard: 'stOnboard',
};

export function statusText(t: Translate, level: UiLevel, mode: StudentMode): string {
  return tierT(t, level)(KEYS[mode]);
}
