// The ink a board opens with: material tabs get a red marker and yellow highlight.

import { BOARD_INK, MATERIAL_INK, type InkDefault } from '../engine/types';

export interface StageSource {
  kind: 'material' | 'screen';
  fileKind?: string;
  pageCount?: number;
  title?: string;
}

export function inkDefaultOf(source: StageSource | null | undefined): InkDefault {
  return source?.kind === 'material' ? { ...MATERIAL_INK } : { ...BOARD_INK };
}
