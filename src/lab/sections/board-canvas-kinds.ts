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
