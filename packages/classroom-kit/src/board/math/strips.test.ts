import { describe, expect, it } from 'vitest';
import { mathStrip } from './strips';
import type { MathEditState } from './mathedit';

const open: MathEditState = { id: 'm', pageId: 'p', fresh: true, x: 0, y: 0, color: 'black', fontSize: 56, bold: false, rev: 0, lost: false };

describe('the strip after a formula', () => {
  const cases: { name: string; s: Parameters<typeof mathStrip>[0]; lang: 'vi' | 'en'; own: boolean; want: string | null; act?: string }[] = [
    { name: 'nothing', s: { mathEdit: null, mathNotice: null, mathCancelled: null }, lang: 'vi', own: false, want: null },
    { name: 'put on the class board', s: { mathEdit: null, mathNotice: { seq: 1, kind: 'put' }, mathCancelled: null }, lang: 'vi', own: false, want: 'Đã đưa công thức lên bảng', act: 'undoNoted' },
    { name: 'put on the own work', s: { mathEdit: null, mathNotice: { seq: 1, kind: 'put' }, mathCancelled: null }, lang: 'en', own: true, want: 'Added to Your work · your teacher can see it', act: 'undoNoted' },
    { name: 'edited', s: { mathEdit: null, mathNotice: { seq: 2, kind: 'edited' }, mathCancelled: null }, lang: 'en', own: false, want: 'Formula updated', act: 'undoNoted' },
    { name: 'deleted', s: { mathEdit: null, mathNotice: { seq: 2, kind: 'deleted' }, mathCancelled: null }, lang: 'vi', own: false, want: 'Đã xoá công thức', act: 'undoNoted' },
    { name: 'a pending cancel wins over a notice', s: { mathEdit: null, mathNotice: { seq: 2, kind: 'edited' }, mathCancelled: { seq: 1 } }, lang: 'vi', own: false, want: 'Đã bỏ công thức đang soạn', act: 'restore' },
    { name: 'none while a formula is open', s: { mathEdit: open, mathNotice: null, mathCancelled: { seq: 1 } }, lang: 'vi', own: false, want: null },
  ];
  for (const c of cases)
    it(c.name, () => {
      const strip = mathStrip(c.s, c.lang, c.own);
      expect(strip?.text ?? null).toBe(c.want);
      if (strip) expect([strip.act, strip.undo]).toEqual([c.act, c.lang === 'vi' ? 'Hoàn tác' : 'Undo']);
    });
});
