// The short strip the board frame shows after a formula closes: what was
// done with an undo button, or the formula just discarded with a way back.
// Only while no formula is open.

import type { MathSlice } from './mathedit';

export interface MathStrip {
  text: string;
  undo: string;
  /** What the undo button calls: the board step of the notice, or the cancelled formula back. */
  act: 'undoNoted' | 'restore';
  /** Changes with every new strip, so that the frame restarts its display. */
  seq: number;
}

const TEXTS = {
  vi: {
    undo: 'Hoàn tác',
    cancelled: 'Đã bỏ công thức đang soạn',
    put: 'Đã đưa công thức lên bảng',
    putOwn: 'Đã đưa lên Bài của bạn · giáo viên xem được',
    edited: 'Đã sửa công thức',
    deleted: 'Đã xoá công thức',
  },
  en: {
    undo: 'Undo',
    cancelled: 'Discarded the formula being written',
    put: 'Formula added to the board',
    putOwn: 'Added to Your work · your teacher can see it',
    edited: 'Formula updated',
    deleted: 'Formula deleted',
  },
} as const;

/** `ownWork`: a student writing on their own work, which the teacher sees. */
export function mathStrip(s: Pick<MathSlice, 'mathEdit' | 'mathNotice' | 'mathCancelled'>, lang: 'vi' | 'en', ownWork: boolean): MathStrip | null {
  if (s.mathEdit) return null;
  const t = TEXTS[lang];
  const n = s.mathNotice;
  if (n && !s.mathCancelled) {
    const text = n.kind === 'put' ? (ownWork ? t.putOwn : t.put) : t[n.kind];
    return { text, undo: t.undo, act: 'undoNoted', seq: n.seq };
  }
  if (s.mathCancelled) return { text: t.cancelled, undo: t.undo, act: 'restore', seq: -s.mathCancelled.seq };
  return null;
}
