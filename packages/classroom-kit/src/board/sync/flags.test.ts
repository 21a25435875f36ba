import { create, type MessageInitShape } from '@bufbuild/protobuf';
import { describe, expect, it } from 'vitest';
import { OpSchema, PlaybackState, SubjectFamily } from '../../generated/moravine/collab/v1/op_pb';
import { HelloOkSchema, PermissionSchema } from '../../generated/moravine/collab/v1/sync_pb';
import {
  familyFromHeartbeat,
  flagsFromHelloOk,
  flagsFromOp,
  frameOfPb,
  initialFlags,
  mergeLink,
  notePage,
  permOf,
  type BoardFlags,
  type SeenPage,
} from './flags';

const op = (init: MessageInitShape<typeof OpSchema>) => create(OpSchema, init);

function applyAll(f: BoardFlags, ops: MessageInitShape<typeof OpSchema>[]): BoardFlags {
  let seq = 0;
  for (const o of ops) f = { ...f, ...flagsFromOp(f, op(o), ++seq, 'u-gv', 1000).patch };
  return f;
}

describe('flags from ops', () => {
  it.each([
    ['hiding the board', [{ kind: { case: 'setBoardVisible', value: { visible: false } } }], { hidden: true }],
    ['following the teacher', [{ kind: { case: 'setViewLock', value: { locked: true } } }], { viewLocked: true }],
    ['an empty current page keeps the known one', [{ kind: { case: 'setCurrentPage', value: { pageId: 'p2' } } }, { kind: { case: 'setCurrentPage', value: { pageId: '' } } }], { currentPageId: 'p2' }],
    ['options carrying only read_aloud', [{ kind: { case: 'setBoardOptions', value: { readAloud: false } } }], { options: { showAuthors: false, spotlightSound: true, readAloud: false } }],
    ['a math family of 0 follows the class', [{ kind: { case: 'setBoardOptions', value: { mathFamily: SubjectFamily.PHYSICS } } }, { kind: { case: 'setBoardOptions', value: { mathFamily: 0 } } }], { options: { showAuthors: false, spotlightSound: true, readAloud: true, mathFamily: null } }],
    ['a frame before any stage', [{ kind: { case: 'setStageFrame', value: { frame: { x: 5000 } } } }], { stage: null }],
    ['a new stage source clears the frame', [
      { kind: { case: 'setStageSource', value: { source: { case: 'boardId', value: 'tab' } } } },
      { kind: { case: 'setStageFrame', value: { frame: { maximized: true } } } },
      { kind: { case: 'setStageSource', value: { source: { case: 'shareId', value: 'sh' }, shareUid: 'u-an', screenBoardId: 'scr' } } },
    ], { stage: { boardId: 'scr', shareId: 'sh', shareUid: 'u-an', byUid: 'u-gv', seq: 3, frame: null }, stageLive: true }],
    ['showing a work names who showed it', [{ kind: { case: 'setShowcase', value: { workspaceId: 'w', showName: true, ownerUid: 'u-an' } } }], { showcase: { workspaceId: 'w', pageId: '', ownerUid: 'u-an', showName: true, ownerLocked: false, byUid: 'u-gv' } }],
    ['the tab list changing', [{ kind: { case: 'tabsChanged', value: { tabBoardId: 't' } } }], { tabsSeq: 1 }],
  ] as [string, MessageInitShape<typeof OpSchema>[], Partial<BoardFlags>][])('%s', (_n, ops, want) => {
    expect(applyAll(initialFlags(), ops)).toMatchObject(want);
  });

  it('keeps a playback view with a newer sequence and stamps one without a time from the server offset', () => {
    let f = { ...initialFlags(), serverOffsetMs: 500 };
    const play = (seq: number, pos: number) =>
      flagsFromOp(f, op({ kind: { case: 'setPlayback', value: { boardId: 'm', state: PlaybackState.PLAYING, positionMs: BigInt(pos) } } }), seq, 'u-gv', 1000).patch;
    f = { ...f, ...play(7, 70) };
    f = { ...f, ...play(5, 50) };
    expect(f.playbacks.m).toEqual({ state: 'PLAYING', positionMs: 70, atMs: 1500, seq: 7 });
  });

  it('does not let a TabPlayback of HelloOk with an older sequence replace one from an op', () => {
    const f = { ...initialFlags(), playbacks: { m: { state: 'PAUSED' as const, positionMs: 1, atMs: 1, seq: 7 } } };
    const h = create(HelloOkSchema, { playbacks: [{ boardId: 'm', state: PlaybackState.PLAYING, seq: 5n }, { boardId: 'n', state: PlaybackState.PLAYING, seq: 1n }] });
    const out = flagsFromHelloOk(f, h, 0).playbacks!;
    expect([out.m!.seq, out.n!.state]).toEqual([7, 'PLAYING']);
  });
});

describe('seen pages', () => {
  const seen = () => new Map<string, SeenPage>();

  it('keeps a known title, marks a deleted page and revives it', () => {
    const s = seen();
    notePage(s, op({ kind: { case: 'addPage', value: { pageId: 'p', idx: 1, title: 'Bài 1' } } }));
    notePage(s, op({ kind: { case: 'addPage', value: { pageId: 'p', idx: 2 } } }));
    expect(s.get('p')).toMatchObject({ title: 'Bài 1', idx: 2, deleted: false });
    notePage(s, op({ kind: { case: 'deletePage', value: { pageId: 'p' } } }));
    expect(s.get('p')!.deleted).toBe(true);
    notePage(s, op({ kind: { case: 'addPage', value: { pageId: 'p', idx: 0 } } }));
    expect(s.get('p')).toMatchObject({ deleted: false, title: 'Bài 1' });
  });

  it('ignores hand-in state of another assignment than the page\u2019s', () => {
    const s = seen();
    notePage(s, op({ kind: { case: 'addPage', value: { pageId: 'p', broadcastId: 'b1', dueAtMs: 99n } } }));
    notePage(s, op({ pageId: 'p', kind: { case: 'setWorkDone', value: { broadcastId: 'b2', done: true, atMs: 5n } } }));
    expect(s.get('p')!.workDoneAtMs).toBeUndefined();
    notePage(s, op({ pageId: 'p', kind: { case: 'setWorkDone', value: { broadcastId: 'b1', done: true, atMs: 5n, late: true } } }));
    expect(s.get('p')).toMatchObject({ workDoneAtMs: 5, workDoneLate: true, dueAtMs: 99 });
    notePage(s, op({ pageId: 'p', kind: { case: 'setWorkDone', value: { broadcastId: 'b1', done: false } } }));
    expect(s.get('p')!.workDoneAtMs).toBeNull();
  });

  it('takes no assignment from a hand-in, so the assignment that follows is taken', () => {
    const s = seen();
    notePage(s, op({ pageId: 'p', kind: { case: 'setWorkDone', value: { broadcastId: 'b0', done: true, atMs: 5n } } }));
    expect(s.get('p')).toMatchObject({ broadcastId: '', workDoneAtMs: 5 });
    notePage(s, op({ pageId: 'p', kind: { case: 'setAssignmentState', value: { broadcastId: 'b1', dueAtMs: 99n } } }));
    expect(s.get('p')).toMatchObject({ broadcastId: 'b1', dueAtMs: 99, workDoneAtMs: null });
  });

  it('keeps the known slide number of the same slide page', () => {
    expect(mergeLink({ boardId: 't', pageId: 's', sourceIdx: 4 }, { boardId: 't', pageId: 's', sourceIdx: 0 })).toEqual({ boardId: 't', pageId: 's', sourceIdx: 4 });
    expect(mergeLink({ boardId: 't', pageId: 's', sourceIdx: 4 }, { boardId: 't', pageId: 'r', sourceIdx: 0 })!.pageId).toBe('r');
    expect(mergeLink(undefined, undefined)).toBeUndefined();
  });
});

describe('conversions and the heartbeat family', () => {
  it.each([
    ['3 s after a change', 3_000, null],
    ['9 s after a change', 9_000, SubjectFamily.PHYSICS],
  ])('a heartbeat saying PHYSICS %s', (_n, after, want) => {
    const out = familyFromHeartbeat(initialFlags(), SubjectFamily.PHYSICS, 10_000 + after, 10_000);
    expect(out?.options?.mathFamily ?? null).toBe(want);
  });

  it('reads an absent permission as the previous one and ignores the obsolete mode', () => {
    const prev = initialFlags().perm;
    expect(permOf(undefined, prev)).toBe(prev);
    expect(permOf(create(PermissionSchema, { writers: ['a'], mode: 2, version: 4n, stageUid: 'a' }), prev)).toEqual({ writers: ['a'], auto: false, stage: 'a', version: 4 });
  });

  it('turns wire frames into fractions, a maximised one into the whole frame', () => {
    expect(frameOfPb(undefined)).toBeNull();
    expect(frameOfPb({ x: 2500, y: 0, w: 5000, h: 10000, maximized: false, $typeName: 'moravine.collab.v1.StageFrame' })).toEqual({ x: 0.25, y: 0, w: 0.5, h: 1, max: false });
    expect(frameOfPb({ x: 2500, y: 0, w: 5000, h: 10000, maximized: true, $typeName: 'moravine.collab.v1.StageFrame' })).toEqual({ x: 0, y: 0, w: 1, h: 1, max: true });
  });
});
