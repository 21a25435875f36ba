import { readFileSync } from 'node:fs';
import { clone, create, fromBinary, fromJson, toJson, type JsonValue, type MessageInitShape } from '@bufbuild/protobuf';
import { describe, expect, it } from 'vitest';
import {
  BoardObjectSchema,
  ObjectPropsSchema,
  ObjectType,
  OpSchema,
  RejectReason,
  RejectReasonSchema,
  StageSourceSchema,
  TextRunsSchema,
  type Op,
} from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { BoardKind, BoardState, ServerPage } from './board-state';
import { foldOp, STALE_AFTER_MS, type Actor, type FoldEnv } from './fold';
import { makeBoard, makeEnv, NOW, opOf, snapshot, student, system, teacher, type OpInit } from './fold-fixture';

interface GoldenObject {
  owner: string;
  object: JsonValue;
}

interface GoldenCase {
  name: string;
  shared?: boolean;
  page?: string;
  board?: { kind?: BoardKind; ownerUid?: string; currentPageId?: string };
  gone?: string[];
  clearedSeq?: number;
  before: GoldenObject[];
  locks?: Record<string, string>;
  locksAfter?: Record<string, string>;
  op: JsonValue;
  actor: Actor;
  after?: GoldenObject[];
  reject?: string;
  canonical?: JsonValue;
}

const golden: { cases: GoldenCase[] } = JSON.parse(
  readFileSync(new URL('../../../tests/golden/page-fold.json', import.meta.url), 'utf8'),
);

const reasonNamed = (name: string): RejectReason => RejectReasonSchema.values.find((v) => v.name === name)!.number;

const byOwnerAndObject = (objs: { owner: string; object: JsonValue }[]) =>
  [...objs].sort((x, y) => ((x.object as { id: string }).id < (y.object as { id: string }).id ? -1 : 1));

const wireObjects = (page: ServerPage) =>
  byOwnerAndObject([...page.objects.values()].map((so) => ({ owner: so.owner, object: toJson(BoardObjectSchema, so.obj) })));

const expectedObjects = (objs: GoldenObject[]) =>
  byOwnerAndObject(objs.map((o) => ({ owner: o.owner, object: toJson(BoardObjectSchema, fromJson(BoardObjectSchema, o.object)) })));

function goldenBoard(c: GoldenCase): { board: BoardState; page: ServerPage } {
  const board = makeBoard(c.board ?? {});
  const page = board.pages.get(c.page ?? 'p1')!;
  for (const o of c.before) {
    const obj = fromJson(BoardObjectSchema, o.object);
    page.objects.set(obj.id, { obj, owner: o.owner });
  }
  page.locks = new Map(Object.entries(c.locks ?? {}));
  page.gone = new Set(c.gone ?? []);
  page.clearedSeq = c.clearedSeq ?? 0;
  return { board, page };
}

describe('golden page cases', () => {
  it.each(golden.cases.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    const { board, page } = goldenBoard(c);
    const before = snapshot(board);
    const op = fromJson(OpSchema, c.op);
    const sent = clone(OpSchema, op);
    const r = foldOp(board, op, c.actor, makeEnv());
    expect(op).toEqual(sent);
    if (c.reject !== undefined) {
      expect(r).toEqual({ ok: false, reason: reasonNamed(c.reject) });
      expect(board).toEqual(before);
      return;
    }
    if (!r.ok) throw new Error(`refused: ${RejectReason[r.reason]}`);
    expect(wireObjects(page)).toEqual(expectedObjects(c.after!));
    expect(Object.fromEntries(page.locks)).toEqual(c.locksAfter ?? c.locks ?? {});
    expect(r.changed).toBe(c.canonical !== undefined);
    expect(toJson(OpSchema, r.op)).toEqual(toJson(OpSchema, c.canonical !== undefined ? fromJson(OpSchema, c.canonical) : op));
    // What the broadcast forwards is the committed form.
    expect(toJson(OpSchema, fromBinary(OpSchema, r.bytes))).toEqual(toJson(OpSchema, r.op));
  });
});

const add = (id = 'n', props: MessageInitShape<typeof ObjectPropsSchema> = { color: 'black', points: [1, 2] }): OpInit['kind'] => ({
  case: 'addObject',
  value: { object: { id, type: ObjectType.STROKE, zKey: 'k', props } },
});

function fold(op: Op, actor: Actor = teacher, board = makeBoard(), env: Partial<FoldEnv> = {}) {
  const before = snapshot(board);
  const r = foldOp(board, op, actor, makeEnv(env));
  // Whatever the answer, a refusal never leaves a trace.
  if (!r.ok) expect(board).toEqual(before);
  return { r, board };
}

const reason = (r: ReturnType<typeof foldOp>) => (r.ok ? 'ok' : RejectReason[r.reason]);

describe('board state and size', () => {
  it.each<[string, Partial<BoardState>, Actor, Partial<FoldEnv>, string]>([
    ['a closed board refuses everyone', { closed: true }, teacher, {}, 'BOARD_CLOSED'],
    ['a closed board still takes the server’s own ops', { closed: true }, system, {}, 'ok'],
    ['a group that went back to class refuses new ops', { kind: 'GROUP', groupEnded: true }, student(), {}, 'GROUP_ENDED'],
    ['a group that went back to class takes late flushes', { kind: 'GROUP', groupEnded: true }, student(), { late: true }, 'ok'],
  ])('%s', (_name, over, actor, env, want) => {
    expect(reason(fold(opOf(add()), actor, makeBoard(over), env).r)).toBe(want);
  });

  it('refuses an op over 16 KB', () => {
    // 9000 points of two varint bytes each.
    const op = opOf(add('n', { color: 'black', points: new Array(9000).fill(100) }));
    expect(reason(fold(op).r)).toBe('OP_TOO_LARGE');
  });

  it('refuses an op without a kind', () => {
    expect(reason(fold(create(OpSchema, { opId: 'o', pageId: 'p1' })).r)).toBe('UNSPECIFIED');
  });
});

describe('text limits count code points', () => {
  const textOp = (text: string, formula = false) =>
    opOf({
      case: 'addObject',
      value: {
        object: {
          id: 't',
          type: ObjectType.TEXT,
          zKey: 'k',
          props: {
            color: 'black',
            points: [1, 1],
            text,
            runs: formula
              ? create(TextRunsSchema, {
                  items: [
                    { text: 'x', color: 'black', fontSize: 30, math: 'x' },
                    { text: text.slice(1), color: 'black', fontSize: 30 },
                  ],
                })
              : undefined,
          },
        },
      },
    });
  it.each<[string, Op, string]>([
    ['2000 characters outside the BMP (4000 code units)', textOp('😀'.repeat(2000)), 'ok'],
    ['2001 characters', textOp('a'.repeat(2001)), 'OP_TOO_LARGE'],
    ['2001 characters in a box with a formula', textOp('x' + 'a'.repeat(2000), true), 'MATH_INVALID'],
  ])('%s', (_name, op, want) => {
    expect(reason(fold(op).r)).toBe(want);
  });
});

describe('who may send what', () => {
  const ws = { kind: 'WORKSPACE' as const, ownerUid: 's1', currentPageId: '' };
  const group = { kind: 'GROUP' as const, parentBoardId: 'C', members: new Set(['s1']) };
  const presented = makeBoard({ id: 'C', stage: create(StageSourceSchema, { boardId: 'B' }) });
  const lookup = (id: string) => (id === 'C' ? presented : undefined);
  const rows: [string, OpInit['kind'], Partial<BoardState>, Actor, Partial<FoldEnv>, string][] = [
    ['a student’s permission change', { case: 'setPermission', value: {} }, {}, student(), {}, 'NO_PERMISSION'],
    ['a student’s page on the class board', { case: 'addPage', value: { pageId: 'p3' } }, {}, student(), {}, 'NO_PERMISSION'],
    ['a page on the student’s own work board', { case: 'addPage', value: { pageId: 'p3' } }, ws, student(), {}, 'ok'],
    ['a page on someone else’s work board', { case: 'addPage', value: { pageId: 'p3' } }, ws, student('s2'), {}, 'NO_PERMISSION'],
    ['a page on a group board', { case: 'addPage', value: { pageId: 'p3' } }, group, student(), {}, 'ok'],
    ['a page deleted on a group board', { case: 'deletePage', value: { pageId: 'p2' } }, group, student(), {}, 'NO_PERMISSION'],
    ['a page turn on the own work board without write access', { case: 'setCurrentPage', value: { pageId: 'p2' } }, ws, student('s1', false), {}, 'ok'],
    ['a student’s page turn on the class board', { case: 'setCurrentPage', value: { pageId: 'p2' } }, {}, student(), {}, 'NO_PERMISSION'],
    ['a teacher’s page turn on a group board not presented', { case: 'setCurrentPage', value: { pageId: 'p2' } }, group, teacher, {}, 'NO_PERMISSION'],
    ['a member’s page turn on a presented group board', { case: 'setCurrentPage', value: { pageId: 'p2' } }, group, student('s1', false), { lookupBoard: lookup }, 'ok'],
    ['an outsider’s page turn on a presented group board', { case: 'setCurrentPage', value: { pageId: 'p2' } }, group, student('s9'), { lookupBoard: lookup }, 'NO_PERMISSION'],
    ['a teacher’s TabsChanged', { case: 'tabsChanged', value: { tabBoardId: 'T' } }, {}, teacher, {}, 'NO_PERMISSION'],
    ['the server’s TabsChanged', { case: 'tabsChanged', value: { tabBoardId: 'T' } }, {}, system, {}, 'ok'],
    ['a teacher’s SetAssignmentState', { case: 'setAssignmentState', value: {} }, {}, teacher, {}, 'NO_PERMISSION'],
    ['a student’s class view', { case: 'setView', value: { view: { zoom: 2000 } } }, {}, student(), {}, 'NO_PERMISSION'],
    ['a student’s text lock', { case: 'textLock', value: { id: 'a', lock: true } }, {}, student(), {}, 'NO_PERMISSION'],
    ['a student’s restore', { case: 'restore', value: { clearSeq: 5n } }, {}, student(), {}, 'NO_PERMISSION'],
    ['a student’s hand-in op', { case: 'setWorkDone', value: { done: true } }, ws, student(), {}, 'NO_PERMISSION'],
    ['a student’s stage source', { case: 'setStageSource', value: {} }, {}, student(), {}, 'NO_PERMISSION'],
    ['a student hiding the class board', { case: 'setBoardVisible', value: { visible: false } }, {}, student(), {}, 'NO_PERMISSION'],
    ['a student’s view lock', { case: 'setViewLock', value: { locked: true } }, {}, student(), {}, 'NO_PERMISSION'],
    ['a student showing a work to the class', { case: 'setShowcase', value: { workspaceId: 'W' } }, {}, student(), {}, 'NO_PERMISSION'],
    ['the owner showing their own work', { case: 'setShowcase', value: { workspaceId: 'W' } }, ws, student(), {}, 'NO_PERMISSION'],
  ];
  it.each(rows)('%s', (_name, kind, over, actor, env, want) => {
    expect(reason(fold(opOf(kind), actor, makeBoard(over), env).r)).toBe(want);
  });
});

describe('stale permission changes and clears', () => {
  it.each<[string, OpInit['kind'], number | null, string]>([
    ['a permission change sent just within the deadline', { case: 'setPermission', value: {} }, NOW - STALE_AFTER_MS, 'ok'],
    ['a permission change sent before the deadline', { case: 'setPermission', value: {} }, NOW - STALE_AFTER_MS - 1, 'STALE'],
    ['a clear sent before the deadline', { case: 'clearPage', value: { pageId: 'p1' } }, NOW - STALE_AFTER_MS - 1, 'STALE'],
    ['a clear without a send time', { case: 'clearPage', value: { pageId: 'p1' } }, null, 'ok'],
    ['another kind sent long ago', { case: 'setBoardVisible', value: { visible: true } }, NOW - 10 * STALE_AFTER_MS, 'ok'],
  ])('%s', (_name, kind, sentAt, want) => {
    expect(reason(fold(opOf(kind), teacher, makeBoard(), { sentAt }).r)).toBe(want);
  });
});
