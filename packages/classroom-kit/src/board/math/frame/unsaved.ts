// The sentence and the buttons under an unsaved formula.

import type { MathUiLevel, MathUnsaved } from '../mathedit';
import type { FrameTextKey } from './texts';

export type UnsavedAct = 'fix' | 'drop' | 'again';

export function unsavedText(item: Pick<MathUnsaved, 'reason'>, student: boolean, kid: boolean): FrameTextKey {
  if (kid) return item.reason === 'noperm' ? 'unsaved_kidNoperm' : 'unsaved_kidOther';
  if (item.reason === 'invalid') return student ? 'unsaved_invalid' : 'unsaved_invalid_teacher';
  return `unsaved_${item.reason}`;
}

const ACTS: Readonly<Record<MathUnsaved['reason'], readonly UnsavedAct[]>> = {
  toolarge: ['fix', 'drop'],
  invalid: ['fix', 'drop'],
  closed: ['drop'],
  gone: ['again', 'drop'],
  page: ['again', 'drop'],
  noperm: ['drop'],
};

/** A young child gets no buttons: the sentence says who helps. */
export const unsavedActions = (item: Pick<MathUnsaved, 'reason'>, kid: boolean): readonly UnsavedAct[] => (kid ? [] : ACTS[item.reason]);

/** The sentence is read aloud on request only for a student of the youngest level (and only where the device has a voice). */
export const unsavedListens = (student: boolean, level: MathUiLevel | null): boolean => student && level === 'G1_2';
