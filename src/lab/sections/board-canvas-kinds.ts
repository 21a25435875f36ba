// One object of every kind the board draws, placed apart on the page: the
// renderers are compared on it.
import { ObjectType } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { BObject, BProps } from '@moravine/classroom-kit/board/model/types';

const at = (i: number, type: ObjectType, props: BProps): BObject => ({ id: `kind-${i}`, type, groupId: '', zKey: `k${String(i).padStart(2, '0')}`, props });

export function everyKindObjects(): BObject[] {
  return [
    at(1, ObjectType.STROKE, { points: [100, 120, 200, 160, 300, 120, 380, 180], color: 'blue', size: 8 }),
    at(2, ObjectType.HIGHLIGHT, { points: [100, 260, 380, 260], color: 'yellow', size: 24 }),
    at(3, ObjectType.LINE, { points: [460, 100, 700, 200], color: 'red', size: 6 }),
    at(4, ObjectType.ARROW, { points: [460, 260, 720, 300], color: 'green', size: 6 }),
    at(5, ObjectType.RECT, { points: [], box: { x: 800, y: 100, w: 220, h: 140 }, color: 'purple', size: 6, dashed: true }),
    at(6, ObjectType.ELLIPSE, { points: [], box: { x: 1100, y: 100, w: 260, h: 160 }, color: 'orange', size: 6 }),
    at(7, ObjectType.POLYGON, { points: [800, 420, 1000, 360, 1040, 560, 860, 600], color: 'black', size: 6 }),
    at(8, ObjectType.TEXT, { points: [120, 480], text: 'Xin chào lớp 5A', fontSize: 56, color: 'black' }),
    at(9, ObjectType.IMAGE, { points: [], box: { x: 1120, y: 420, w: 320, h: 220 }, assetId: 'asset-none' }),
  ];
}

/** Text boxes in every style the text model allows: italic, bold, both, and runs mixing them. */
export function styledTextObjects(): BObject[] {
  const run = (text: string, bold: boolean, italic: boolean) => ({ text, color: 'black', fontSize: 64, bold, italic });
  return [
    at(21, ObjectType.TEXT, { points: [80, 100], text: 'Nghiêng: bạn Mai', fontSize: 72, color: 'black', italic: true }),
    at(22, ObjectType.TEXT, { points: [80, 230], text: 'Đậm: lớp 5A', fontSize: 72, color: 'blue', bold: true }),
    at(23, ObjectType.TEXT, { points: [80, 360], text: 'Cả hai: ước số', fontSize: 72, color: 'red', bold: true, italic: true }),
    at(24, ObjectType.TEXT, {
      points: [80, 490],
      text: 'thường đậm nghiêng',
      fontSize: 64,
      color: 'black',
      runs: [run('thường ', false, false), run('đậm ', true, false), run('nghiêng', false, true)],
    }),
  ];
}

/**
 * A page holding `copies` of every kind, each copy shifted down and right
 * (ids `kind-<i>-<copy>`), for the renderers' timings.
 */
export function everyKindPage(copies: number): BObject[] {
  const out: BObject[] = [];
  for (let c = 0; c < copies; c++) {
    const dx = (c % 4) * 37;
    const dy = Math.floor(c / 4) * 29;
    for (const o of everyKindObjects()) out.push({ ...o, id: `${o.id}-${c}`, zKey: `${o.zKey}-${String(c).padStart(3, '0')}`, props: shifted(o.props, dx, dy) });
  }
  return out;
}

/** The props moved by (dx, dy) board units. */
export function shifted(p: BProps, dx: number, dy: number): BProps {
  return {
    ...p,
    points: p.points.map((v, i) => v + (i % 2 === 0 ? dx : dy)),
    ...(p.box ? { box: { ...p.box, x: p.box.x + dx, y: p.box.y + dy } } : {}),
  };
}
