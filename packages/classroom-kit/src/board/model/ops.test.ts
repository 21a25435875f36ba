import { create, type MessageInitShape } from '@bufbuild/protobuf';
import { describe, expect, it } from 'vitest';
import {
  ClearScope,
  ObjectType,
  OpSchema,
  PageBackground,
  PlaybackState,
  SubjectFamily,
  type Op,
} from '../../generated/moravine/collab/v1/op_pb';
import { ops } from '../model';
import { xfTranslate } from '../transform';

type OpInit = MessageInitShape<typeof OpSchema>;
const want = (init: OpInit): Op => create(OpSchema, init);

describe('op builders', () => {
  const stroke = { id: 's', type: ObjectType.STROKE, groupId: 'g', zKey: 'k', props: { points: [1, 2] } };

  it.each<[string, Op, OpInit]>([
    [
      'addObject: the sender owns it',
      ops.addObject('p', stroke),
      { pageId: 'p', kind: { case: 'addObject', value: { object: { id: 's', type: ObjectType.STROKE, groupId: 'g', zKey: 'k', props: { points: [10, 20] } } } } },
    ],
    [
      'addObject on a student’s behalf',
      ops.addObject('p', stroke, 'student'),
      { pageId: 'p', kind: { case: 'addObject', value: { object: { id: 's', type: ObjectType.STROKE, groupId: 'g', zKey: 'k', uid: 'student', props: { points: [10, 20] } } } } },
    ],
    [
      'setProps of a text box states bold, italic and runs',
      ops.setProps('p', 't', { points: [1, 1], text: 'a' }),
      { pageId: 'p', kind: { case: 'setProps', value: { id: 't', props: { points: [10, 10], text: 'a', bold: false, italic: false, runs: {} } } } },
    ],
    ['delete', ops.delete('p', 'o'), { pageId: 'p', kind: { case: 'delete', value: { id: 'o' } } }],
    ['reorder', ops.reorder('p', 'o', '01'), { pageId: 'p', kind: { case: 'reorder', value: { id: 'o', zKey: '01' } } }],
    ['clearPage: scope UNSPECIFIED', ops.clearPage('p'), { pageId: 'p', kind: { case: 'clearPage', value: { pageId: 'p' } } }],
    [
      'clearScoped',
      ops.clearScoped('p', ClearScope.AUTHORS, ['u1'], ['o1', 'o2']),
      { pageId: 'p', kind: { case: 'clearPage', value: { pageId: 'p', scope: ClearScope.AUTHORS, authors: ['u1'], objectIds: ['o1', 'o2'] } } },
    ],
    ['restore', ops.restore('p', 57), { pageId: 'p', kind: { case: 'restore', value: { clearSeq: 57n } } }],
    [
      'setPageBackground',
      ops.setPageBackground('p', 'chalk_black_oli'),
      { pageId: 'p', kind: { case: 'setPageBackground', value: { background: PageBackground.CHALK_BLACK_OLI } } },
    ],
    ['addPage: the new page, no background', ops.addPage('n', 3), { pageId: 'n', kind: { case: 'addPage', value: { pageId: 'n', idx: 3 } } }],
    ['addPage with a background', ops.addPage('n', 0, 'grid'), { pageId: 'n', kind: { case: 'addPage', value: { pageId: 'n', background: PageBackground.GRID } } }],
    [
      'addLinkedPage',
      ops.addLinkedPage('n', 1, { boardId: 'tab', pageId: 'slide' }, 'dots'),
      { pageId: 'n', kind: { case: 'addPage', value: { pageId: 'n', idx: 1, background: PageBackground.DOTS, link: { boardId: 'tab', pageId: 'slide' } } } },
    ],
    ['deletePage', ops.deletePage('p'), { pageId: 'p', kind: { case: 'deletePage', value: { pageId: 'p' } } }],
    ['setCurrentPage is board-level', ops.setCurrentPage('p'), { kind: { case: 'setCurrentPage', value: { pageId: 'p' } } }],
    ['setPermission without a delta', ops.setPermission(['a', 'b'], true), { kind: { case: 'setPermission', value: { writers: ['a', 'b'], writersAuto: true } } }],
    [
      'setPermission with a delta',
      ops.setPermission(['a'], false, { add: ['a'], remove: ['b'] }),
      { kind: { case: 'setPermission', value: { writers: ['a'], add: ['a'], remove: ['b'] } } },
    ],
    ['setBoardOptions: nothing given, nothing sent', ops.setBoardOptions({}), { kind: { case: 'setBoardOptions', value: {} } }],
    [
      'setBoardOptions: false is sent, a null family is 0',
      ops.setBoardOptions({ showAuthors: false, mathFamily: null }),
      { kind: { case: 'setBoardOptions', value: { showAuthors: false, mathFamily: SubjectFamily.UNSPECIFIED } } },
    ],
    [
      'setBoardOptions: a family',
      ops.setBoardOptions({ readAloud: true, spotlightSound: false, mathFamily: SubjectFamily.PHYSICS }),
      { kind: { case: 'setBoardOptions', value: { readAloud: true, spotlightSound: false, mathFamily: SubjectFamily.PHYSICS } } },
    ],
    ['textLock', ops.textLock('p', 't', true), { pageId: 'p', kind: { case: 'textLock', value: { id: 't', lock: true } } }],
    ['setBoardVisible', ops.setBoardVisible(false), { kind: { case: 'setBoardVisible', value: { visible: false } } }],
    [
      'transformObjects: rot goes as rotation',
      ops.transformObjects('p', ['a', 'b'], { ...xfTranslate(1, -1), rot: 4500 }),
      { pageId: 'p', kind: { case: 'transformObjects', value: { ids: ['a', 'b'], a: 1e6, d: 1e6, e: 10, f: -10, rotation: 4500, scale: 1e6 } } },
    ],
    [
      'setView: sent time rounded',
      ops.setView('p', { x: -10, y: 20, zoom: 2000 }, 1_700_000_000_000.5),
      { pageId: 'p', kind: { case: 'setView', value: { view: { x: -10, y: 20, zoom: 2000 }, sentMs: 1_700_000_000_001n } } },
    ],
    ['setView: a clock before 1970 is 0', ops.setView('p', { x: 0, y: 0, zoom: 1000 }, -5), { pageId: 'p', kind: { case: 'setView', value: { view: { zoom: 1000 } } } }],
    ['setViewLock', ops.setViewLock(true), { kind: { case: 'setViewLock', value: { locked: true } } }],
    ['setStageSource: a board', ops.setStageSource({ boardId: 'b' }), { kind: { case: 'setStageSource', value: { source: { case: 'boardId', value: 'b' } } } }],
    ['setStageSource: a share', ops.setStageSource({ shareId: 's' }), { kind: { case: 'setStageSource', value: { source: { case: 'shareId', value: 's' } } } }],
    [
      'setPlayback: playing, position rounded',
      ops.setPlayback('m', true, 1500.5),
      { kind: { case: 'setPlayback', value: { boardId: 'm', state: PlaybackState.PLAYING, positionMs: 1501n } } },
    ],
    ['setPlayback: paused, never negative', ops.setPlayback('m', false, -3), { kind: { case: 'setPlayback', value: { boardId: 'm', state: PlaybackState.PAUSED } } }],
    [
      'setShowcase',
      ops.setShowcase({ workspaceId: 'w', showName: true, ownerLocked: false }),
      { kind: { case: 'setShowcase', value: { workspaceId: 'w', showName: true } } },
    ],
    ['setShowcase(null) stops', ops.setShowcase(null), { kind: { case: 'setShowcase', value: {} } }],
  ])('%s', (_name, got, init) => {
    expect(got).toEqual(want(init));
  });

  it.each<[string, [number, number, number, number], [number, number, number, number]]>([
    ['the right edge cuts the width', [0.9, 0, 0.2, 1], [9000, 0, 1000, 10000]],
    ['the bottom edge cuts the height', [0, 0.75, 1, 0.5], [0, 7500, 10000, 2500]],
    ['fractions clamp to 0…1', [-1, 2, 3, -1], [0, 10000, 10000, 0]],
    ['NaN is 0', [NaN, 0.1, NaN, 0.2], [0, 1000, 0, 2000]],
  ])('setStageFrame: %s', (_name, [x, y, w, h], [ex, ey, ew, eh]) => {
    expect(ops.setStageFrame(x, y, w, h, true)).toEqual(
      want({ kind: { case: 'setStageFrame', value: { frame: { x: ex, y: ey, w: ew, h: eh, maximized: true } } } }),
    );
  });

  it('leaves the envelope to board sync', () => {
    const op = ops.delete('p', 'o');
    expect([op.opId, op.clientSeq, op.baseSeq, op.sentMs, op.stageBaseSeq, op.replayed]).toEqual(['', 0n, 0n, 0n, 0n, false]);
  });
});
