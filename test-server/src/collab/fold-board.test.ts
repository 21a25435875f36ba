import { create } from '@bufbuild/protobuf';
import { timestampMs } from '@bufbuild/protobuf/wkt';
import { describe, expect, it } from 'vitest';
import {
  PlaybackState,
  RejectReason,
  ShowcaseSchema,
  StageSourceSchema,
  SubjectFamily,
  type Op,
} from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { BoardState } from './board-state';
import { foldOp, showcasePerm, type Actor, type FoldEnv } from './fold';
import { makeBoard, makeEnv, NOW, opOf, snapshot, system, teacher, type OpInit } from './fold-fixture';

function fold(b: BoardState, kind: OpInit['kind'], env: Partial<FoldEnv> = {}, actor: Actor = teacher) {
  const before = snapshot(b);
  const r = foldOp(b, opOf(kind), actor, makeEnv(env));
  if (!r.ok) expect(b).toEqual(before);
  return r;
}

const committed = (r: ReturnType<typeof foldOp>): Op['kind']['value'] => (r.ok ? r.op.kind.value : undefined);
const effects = (r: ReturnType<typeof foldOp>) => (r.ok ? r.effects : null);

describe('permission', () => {
  function board(): BoardState {
    const b = makeBoard();
    b.perm = { ...b.perm, writers: ['s1', 's2'], stageUid: 's2', version: 4 };
    return b;
  }

  it.each<[string, OpInit['kind'], string[], string]>([
    ['a full set replaces the writers', { case: 'setPermission', value: { writers: ['s3', 's2', 's3'], writersAuto: true } }, ['s3', 's2'], 's2'],
    // A second teacher's tick made on an older set still keeps the first teacher's.
    ['one tick applies to the set the server holds', { case: 'setPermission', value: { writers: ['s1', 's4'], add: ['s4'] } }, ['s1', 's2', 's4'], 's2'],
    ['one untick drops the student at the board too', { case: 'setPermission', value: { writers: ['s1'], remove: ['s2'] } }, ['s1'], ''],
  ])('%s', (_name, kind, writers, stage) => {
    const b = board();
    const r = fold(b, kind);
    expect(b.perm).toMatchObject({ writers, stageUid: stage, version: 5 });
    expect(committed(r)).toMatchObject({ writers });
    expect(effects(r)).toEqual([{ kind: 'perm' }]);
  });
});

describe('board flags', () => {
  it('hides and shows the board, locks the view and merges present options', () => {
    const b = makeBoard();
    expect(effects(fold(b, { case: 'setBoardVisible', value: { visible: false } }))).toEqual([{ kind: 'visibility', hidden: true }]);
    fold(b, { case: 'setViewLock', value: { locked: true } });
    fold(b, { case: 'setBoardOptions', value: { readAloud: false, mathFamily: SubjectFamily.PHYSICS } });
    const r = fold(b, { case: 'setBoardOptions', value: { showAuthors: true } });
    expect(effects(r)).toEqual([{ kind: 'options' }]);
    expect(b).toMatchObject({
      hidden: true,
      viewLocked: true,
      options: { showAuthors: true, spotlightSound: true, readAloud: false, mathFamily: SubjectFamily.PHYSICS },
    });
  });
});

describe('showcase', () => {
  const ws = (id: string, owner: string, over: Partial<BoardState> = {}) =>
    makeBoard({ id, kind: 'WORKSPACE', ownerUid: owner, currentPageId: '', ...over });
  const boards = new Map([
    ['W1', ws('W1', 's1')],
    ['W2', ws('W2', 's2')],
    ['WX', ws('WX', 's3', { sessionId: 'other' })],
  ]);
  const env = { lookupBoard: (id: string) => boards.get(id) };

  it('takes the owner from the workspace and names both sides of a switch', () => {
    const b = makeBoard();
    b.showcase = create(ShowcaseSchema, { workspaceId: 'W1', ownerUid: 's1' });
    const r = fold(b, { case: 'setShowcase', value: { workspaceId: 'W2', pageId: 'p2', ownerUid: 'forged', ownerLocked: true } }, env);
    expect(committed(r)).toMatchObject({ ownerUid: 's2' });
    expect(b.showcase).toMatchObject({ workspaceId: 'W2', pageId: 'p2', ownerUid: 's2', ownerLocked: true, byUid: 't1' });
    expect(effects(r)).toEqual([{ kind: 'showcase', before: 'W1', after: 'W2', showcase: b.showcase }]);
  });

  it('stops with an empty workspace', () => {
    const b = makeBoard();
    b.showcase = create(ShowcaseSchema, { workspaceId: 'W1' });
    const r = fold(b, { case: 'setShowcase', value: {} }, env);
    expect(b.showcase).toBeNull();
    expect(effects(r)).toEqual([{ kind: 'showcase', before: 'W1', after: null, showcase: null }]);
  });

  it.each<[string, string, string]>([
    ['a workspace that does not exist', 'W9', ''],
    ['a workspace of another session', 'WX', ''],
    ['a page the workspace does not have', 'W1', 'p9'],
  ])('refuses %s', (_name, workspaceId, pageId) => {
    expect(fold(makeBoard(), { case: 'setShowcase', value: { workspaceId, pageId } }, env)).toEqual({
      ok: false,
      reason: RejectReason.UNKNOWN_PAGE,
    });
  });

  it('shows in the workspace’s own perm, raising its version only on a change', () => {
    const w = ws('W1', 's1');
    const shown = create(ShowcaseSchema, { workspaceId: 'W1', ownerLocked: true });
    expect(showcasePerm(w, shown)).toBe(true);
    expect(w.perm).toMatchObject({ showcase: true, ownerLocked: true, ownerUid: 's1', version: 2 });
    expect(showcasePerm(w, shown)).toBe(false);
    expect(showcasePerm(w, create(ShowcaseSchema, { workspaceId: 'W2' }))).toBe(true);
    expect(w.perm).toMatchObject({ showcase: false, ownerLocked: false, version: 3 });
  });
});

describe('stage', () => {
  const tab = makeBoard({ id: 'T', kind: 'TAB', parentBoardId: 'B' });
  const foreign = makeBoard({ id: 'F', kind: 'TAB', parentBoardId: 'X', sessionId: 'other' });
  const env: Partial<FoldEnv> = {
    lookupBoard: (id) => ({ T: tab, F: foreign })[id],
    lookupShare: (id) => (id === 'sh1' ? { screenBoardId: 'SCR', uid: 's4' } : undefined),
  };

  it('projects a tab: sender, seq, and no frame', () => {
    const b = makeBoard();
    b.stage = create(StageSourceSchema, { boardId: 'SCR', frame: { w: 5000, h: 5000 } });
    const r = fold(b, { case: 'setStageSource', value: { source: { case: 'boardId', value: 'T' } } }, env);
    expect(b.stage).toEqual(create(StageSourceSchema, { boardId: 'T', byUid: 't1', seq: 11n }));
    expect(effects(r)).toEqual([{ kind: 'stage', before: 'SCR', after: 'T' }]);
  });

  it('fills in the screen board and the sharer of a screen share', () => {
    const b = makeBoard();
    const r = fold(b, { case: 'setStageSource', value: { source: { case: 'shareId', value: 'sh1' }, shareUid: 'forged' } }, env);
    expect(committed(r)).toMatchObject({ screenBoardId: 'SCR', shareUid: 's4' });
    expect(b.stage).toMatchObject({ boardId: 'SCR', shareId: 'sh1', shareUid: 's4' });
  });

  it.each<[string, OpInit['kind']]>([
    ['a share that is not open', { case: 'setStageSource', value: { source: { case: 'shareId', value: 'sh9' } } }],
    ['a board of another session', { case: 'setStageSource', value: { source: { case: 'boardId', value: 'F' } } }],
    ['a board that does not exist', { case: 'setStageSource', value: { source: { case: 'boardId', value: 'Z' } } }],
  ])('refuses %s', (_name, kind) => {
    expect(fold(makeBoard(), kind, env)).toEqual({ ok: false, reason: RejectReason.UNKNOWN_PAGE });
  });

  it('frames the source window, refusing one past the edge; without a source nothing changes', () => {
    const b = makeBoard();
    fold(b, { case: 'setStageFrame', value: { frame: { x: 9000, w: 1000, h: 10000 } } });
    expect(b.stage).toBeNull();
    b.stage = create(StageSourceSchema, { boardId: 'T' });
    fold(b, { case: 'setStageFrame', value: { frame: { x: 9000, w: 1000, h: 10000 } } });
    expect(b.stage.frame).toMatchObject({ x: 9000, w: 1000, h: 10000 });
    const r = fold(b, { case: 'setStageFrame', value: { frame: { x: 9000, w: 1001 } } });
    expect(r).toEqual({ ok: false, reason: RejectReason.UNSPECIFIED });
  });
});

describe('media and tabs', () => {
  it('stamps a playback command with the server time and keeps it per tab', () => {
    const b = makeBoard();
    const tab = makeBoard({ id: 'T', kind: 'TAB' });
    const r = fold(b, { case: 'setPlayback', value: { boardId: 'T', state: PlaybackState.PLAYING, positionMs: 4200n } }, {
      lookupBoard: (id) => (id === 'T' ? tab : undefined),
    });
    const at = r.ok && r.op.kind.case === 'setPlayback' ? r.op.kind.value.at : undefined;
    expect(at && timestampMs(at)).toBe(NOW);
    expect(b.playbacks.get('T')).toEqual({ boardId: 'T', state: PlaybackState.PLAYING, positionMs: 4200, at: NOW, seq: 11 });
    expect(fold(b, { case: 'setPlayback', value: { boardId: 'Z' } }, { lookupBoard: () => undefined })).toEqual({
      ok: false,
      reason: RejectReason.UNKNOWN_PAGE,
    });
  });

  it('tells the hub which tab list changed', () => {
    expect(effects(fold(makeBoard(), { case: 'tabsChanged', value: { tabBoardId: 'T' } }, {}, system))).toEqual([
      { kind: 'tabs', tabBoardId: 'T' },
    ]);
  });
});
