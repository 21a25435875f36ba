// Golden bytes of the collab schema. The hex is worked out by hand from
// the field numbers and types the server uses (tag = number << 3 | wire
// type; sint32 zigzag: 1 → 02, -1 → 01), so a wrong field number, a wrong
// type (int32 for sint32, sint64 for uint64) or a lost presence fails here.

import { create, fromBinary, toBinary, type DescMessage, type MessageInitShape } from '@bufbuild/protobuf';
import { describe, expect, it } from 'vitest';
import {
  BoardObjectSchema,
  BoxSchema,
  ObjectPropsSchema,
  ObjectType,
  OpSchema,
  TextRunSchema,
  TextRunsSchema,
  AddObjectSchema,
  SetPropsSchema,
  DeleteSchema,
  ReorderSchema,
  AddPageSchema,
  PageLinkSchema,
  DeletePageSchema,
  ClearPageSchema,
  RestoreSchema,
  SetPageBackgroundSchema,
  SetBoardOptionsSchema,
  SetCurrentPageSchema,
  SetStageSourceSchema,
  StageSourceSchema,
  StageFrameSchema,
  SetStageFrameSchema,
  TabsChangedSchema,
  SetPermissionSchema,
  SetBoardVisibleSchema,
  TextLockSchema,
  PageViewSchema,
  SetViewSchema,
  SetViewLockSchema,
  TransformObjectsSchema,
  SetShowcaseSchema,
  ShowcaseSchema,
  SetWorkDoneSchema,
  SetAssignmentStateSchema,
  SetPlaybackSchema,
  PageBackground,
  ClearScope,
  PermissionMode,
  PlaybackState,
  RejectReason,
  SubjectFamily,
} from '../generated/moravine/collab/v1/op_pb';
import {
  AckSchema,
  ClientFrameSchema,
  CloseSchema,
  HeartbeatSchema,
  HelloOkSchema,
  HelloSchema,
  LaserSchema,
  OpBroadcastSchema,
  PermChangedSchema,
  PermissionSchema,
  PingSchema,
  PlaybackHealthSchema,
  PointerSchema,
  PongSchema,
  RejectSchema,
  ServerFrameSchema,
  SpotlightSchema,
  StrokeCancelSchema,
  StrokeProgressSchema,
  TabPlaybackSchema,
  TextDraftSchema,
  ViewProgressSchema,
} from '../generated/moravine/collab/v1/sync_pb';
import {
  BoardOpSchema,
  GetOpsRequestSchema,
  GetOpsResponseSchema,
  GetSnapshotRequestSchema,
  PageSnapshotSchema,
} from '../generated/moravine/collab/v1/collab_pb';
import { ops } from './model';

const hex = (b: Uint8Array): string => Array.from(b, (x) => x.toString(16).padStart(2, '0')).join(' ');
const norm = (h: string): string => h.trim().split(/\s+/).filter(Boolean).join(' ');
const bytes = (h: string): Uint8Array => Uint8Array.from(norm(h).split(' ').filter(Boolean), (x) => parseInt(x, 16));

interface Golden {
  name: string;
  encoded: () => string;
  decodedMatches: () => void;
}

function golden<D extends DescMessage>(name: string, schema: D, init: MessageInitShape<D>, h: string): Golden {
  const msg = create(schema, init);
  return {
    name,
    encoded: () => hex(toBinary(schema, msg)),
    decodedMatches: () => expect(fromBinary(schema, bytes(h))).toEqual(msg),
  };
}

function check(rows: [Golden, string][]): void {
  it.each(rows.map(([g, h]) => ({ name: g.name, g, h })))('$name', ({ g, h }) => {
    expect(g.encoded()).toBe(norm(h));
    g.decodedMatches();
  });
}

function rows(list: [string, DescMessage, object, string][]): [Golden, string][] {
  return list.map(([name, schema, init, h]) => [golden(name, schema, init as never, h), h]);
}

describe('board objects', () => {
  check(
    rows([
      ['Box: sint32 corners and sides', BoxSchema, { x: 1, y: -1, w: 150, h: -150 }, '08 02 10 01 18 ac 02 20 ab 02'],
      [
        'ObjectProps: every field, presence of locked false',
        ObjectPropsSchema,
        {
          color: 'red',
          size: 4,
          box: { x: 1 },
          text: 'hi',
          fontSize: 30,
          assetId: 'a',
          points: [1, -1],
          rotation: -1,
          locked: false,
          trace: true,
          dashed: true,
          brush: 2,
          ink: new Uint8Array([7, 255]),
          bold: true,
          italic: true,
          runs: { items: [{ text: 'x' }] },
        },
        `0a 03 72 65 64   10 04   1a 02 08 02   22 02 68 69   28 1e   32 01 61
         3a 02 02 01   40 01   48 00   50 01   58 01   60 02   6a 02 07 ff
         70 01   78 01   82 01 05 0a 03 0a 01 78`,
      ],
      ['ObjectProps: rotation 0 and empty runs stay present', ObjectPropsSchema, { rotation: 0, runs: {} }, '40 00 82 01 00'],
      ['ObjectProps: nothing set is empty', ObjectPropsSchema, {}, ''],
      [
        'TextRun: every field',
        TextRunSchema,
        { text: 'a', color: 'red', fontSize: 56, bold: true, italic: true, math: 'x^2' },
        '0a 01 61 12 03 72 65 64 18 38 20 01 28 01 32 03 78 5e 32',
      ],
      ['TextRuns', TextRunsSchema, { items: [{ text: 'a' }, { text: 'b' }] }, '0a 03 0a 01 61 0a 03 0a 01 62'],
      [
        'BoardObject: every field',
        BoardObjectSchema,
        { id: 'o', type: ObjectType.TEXT, groupId: 'g', zKey: 'k', props: { size: 2 }, uid: 'u' },
        '0a 01 6f 10 03 1a 01 67 22 01 6b 2a 02 10 02 32 01 75',
      ],
    ]),
  );
});

describe('op envelope', () => {
  check(
    rows([
      [
        'Op: every envelope field, uint64 not zigzag',
        OpSchema,
        {
          opId: 'i',
          clientSeq: 2n,
          baseSeq: 3n,
          pageId: 'p',
          replayed: true,
          sentMs: 300n,
          stageBaseSeq: 7n,
          kind: { case: 'delete', value: { id: 'o' } },
        },
        '0a 01 69 10 02 18 03 22 01 70 28 01 30 ac 02 38 07 62 03 0a 01 6f',
      ],
    ]),
  );

  // Every kind empty: only its tag and a zero length.
  const kinds: [string, DescMessage, string][] = [
    ['addObject', AddObjectSchema, '52'],
    ['setProps', SetPropsSchema, '5a'],
    ['delete', DeleteSchema, '62'],
    ['reorder', ReorderSchema, '6a'],
    ['addPage', AddPageSchema, '72'],
    ['deletePage', DeletePageSchema, '7a'],
    ['clearPage', ClearPageSchema, '82 01'],
    ['setCurrentPage', SetCurrentPageSchema, '8a 01'],
    ['setPermission', SetPermissionSchema, '92 01'],
    ['textLock', TextLockSchema, '9a 01'],
    ['setBoardVisible', SetBoardVisibleSchema, 'a2 01'],
    ['setView', SetViewSchema, 'aa 01'],
    ['setViewLock', SetViewLockSchema, 'b2 01'],
    ['transformObjects', TransformObjectsSchema, 'ba 01'],
    ['restore', RestoreSchema, 'c2 01'],
    ['setPageBackground', SetPageBackgroundSchema, 'ca 01'],
    ['setBoardOptions', SetBoardOptionsSchema, 'd2 01'],
    ['setShowcase', SetShowcaseSchema, 'da 01'],
    ['setWorkDone', SetWorkDoneSchema, 'e2 01'],
    ['setAssignmentState', SetAssignmentStateSchema, 'ea 01'],
    ['setStageSource', SetStageSourceSchema, 'f2 01'],
    ['tabsChanged', TabsChangedSchema, 'fa 01'],
    ['setPlayback', SetPlaybackSchema, '82 02'],
    ['setStageFrame', SetStageFrameSchema, '8a 02'],
  ];
  it('has 24 kinds', () => {
    expect(OpSchema.oneofs[0]?.fields.map((f) => f.localName)).toEqual(kinds.map(([k]) => k));
  });
  check(
    kinds.map(([k, schema, tag]) => [
      golden(`Op.kind ${k}`, OpSchema, { kind: { case: k, value: create(schema) } } as never, `${tag} 00`),
      `${tag} 00`,
    ]),
  );

  it('keeps a kind it does not know when it passes the op on', () => {
    // Field 40, length 0: a kind of a newer server.
    const op = fromBinary(OpSchema, bytes('22 01 70 c2 02 00'));
    expect(op.kind.case).toBeUndefined();
    expect(op.pageId).toBe('p');
    expect(hex(toBinary(OpSchema, op))).toBe('22 01 70 c2 02 00');
  });
});

describe('op kinds', () => {
  check(
    rows([
      ['AddObject', AddObjectSchema, { object: { id: 'o' } }, '0a 03 0a 01 6f'],
      ['SetProps', SetPropsSchema, { id: 'o', props: { color: 'red' } }, '0a 01 6f 12 05 0a 03 72 65 64'],
      ['Delete', DeleteSchema, { id: 'o' }, '0a 01 6f'],
      ['Reorder', ReorderSchema, { id: 'o', zKey: 'k' }, '0a 01 6f 12 01 6b'],
      [
        'AddPage: every field',
        AddPageSchema,
        {
          pageId: 'p',
          idx: 2,
          backgroundAssetId: 'b',
          assigned: true,
          title: 't',
          background: PageBackground.CHALK_GREEN_OLI,
          dueAtMs: 1n,
          broadcastId: 'c',
          link: { boardId: 'm', pageId: 's', sourceIdx: 3 },
          shareId: 'h',
          sourceIdx: 4,
        },
        '0a 01 70 10 02 1a 01 62 20 01 2a 01 74 30 0f 38 01 42 01 63 4a 08 0a 01 6d 12 01 73 18 03 52 01 68 58 04',
      ],
      ['PageLink', PageLinkSchema, { boardId: 'm', pageId: 's', sourceIdx: 3 }, '0a 01 6d 12 01 73 18 03'],
      ['DeletePage', DeletePageSchema, { pageId: 'p' }, '0a 01 70'],
      [
        'ClearPage: every field',
        ClearPageSchema,
        { pageId: 'p', scope: ClearScope.AUTHORS, authors: ['u'], objectIds: ['o'] },
        '0a 01 70 10 03 1a 01 75 22 01 6f',
      ],
      ['Restore', RestoreSchema, { clearSeq: 57n }, '08 39'],
      ['SetPageBackground', SetPageBackgroundSchema, { background: PageBackground.GRID }, '08 05'],
      [
        'SetBoardOptions: false and UNSPECIFIED stay present',
        SetBoardOptionsSchema,
        { showAuthors: false, spotlightSound: true, readAloud: false, mathFamily: SubjectFamily.UNSPECIFIED },
        '08 00 10 01 18 00 20 00',
      ],
      ['SetCurrentPage', SetCurrentPageSchema, { pageId: 'p' }, '0a 01 70'],
      [
        'SetStageSource: share',
        SetStageSourceSchema,
        { source: { case: 'shareId', value: 's' }, shareUid: 'u', screenBoardId: 'b' },
        '12 01 73 1a 01 75 22 01 62',
      ],
      ['SetStageSource: board', SetStageSourceSchema, { source: { case: 'boardId', value: 'm' } }, '0a 01 6d'],
      [
        'StageSource: every field',
        StageSourceSchema,
        { boardId: 'm', shareId: 's', shareUid: 'u', byUid: 't', seq: 5n, frame: { maximized: true } },
        '0a 01 6d 12 01 73 1a 01 75 22 01 74 28 05 32 02 28 01',
      ],
      [
        'StageFrame: uint32, not zigzag',
        StageFrameSchema,
        { x: 1, y: 2, w: 10000, h: 3, maximized: true },
        '08 01 10 02 18 90 4e 20 03 28 01',
      ],
      ['SetStageFrame', SetStageFrameSchema, { frame: { x: 1 } }, '0a 02 08 01'],
      ['TabsChanged', TabsChangedSchema, { tabBoardId: 'm' }, '0a 01 6d'],
      [
        'SetPermission: every field',
        SetPermissionSchema,
        { mode: PermissionMode.ONE, writers: ['a', 'b'], writersAuto: true, add: ['c'], remove: ['d'] },
        '08 02 12 01 61 12 01 62 18 01 22 01 63 2a 01 64',
      ],
      ['SetBoardVisible', SetBoardVisibleSchema, { visible: true }, '08 01'],
      ['TextLock', TextLockSchema, { id: 'o', lock: true }, '0a 01 6f 10 01'],
      ['PageView', PageViewSchema, { x: -1, y: 1, zoom: 4000 }, '08 01 10 02 18 a0 1f'],
      ['SetView', SetViewSchema, { view: { zoom: 1000 }, sentMs: 5n }, '0a 03 18 e8 07 10 05'],
      ['SetViewLock', SetViewLockSchema, { locked: true }, '08 01'],
      [
        'TransformObjects: sint32 matrix, uint32 scale',
        TransformObjectsSchema,
        { ids: ['o'], a: 1, b: -1, c: 2, d: -2, e: 3, f: -3, rotation: -4, scale: 1_000_000 },
        '0a 01 6f 10 02 18 01 20 04 28 03 30 06 38 05 40 07 48 c0 84 3d',
      ],
      [
        'SetShowcase: every field',
        SetShowcaseSchema,
        { workspaceId: 'w', pageId: 'p', showName: true, ownerLocked: true, ownerUid: 'u' },
        '0a 01 77 12 01 70 18 01 20 01 2a 01 75',
      ],
      [
        'Showcase: every field',
        ShowcaseSchema,
        { workspaceId: 'w', pageId: 'p', ownerUid: 'u', showName: true, ownerLocked: true, byUid: 't' },
        '0a 01 77 12 01 70 1a 01 75 20 01 28 01 32 01 74',
      ],
      [
        'SetWorkDone: every field',
        SetWorkDoneSchema,
        { broadcastId: 'c', done: true, atMs: 9n, late: true },
        '0a 01 63 10 01 18 09 20 01',
      ],
      [
        'SetAssignmentState: every field',
        SetAssignmentStateSchema,
        { broadcastId: 'c', dueAtMs: 1n, withdrawn: true, doneAtMs: 2n, doneLate: true },
        '0a 01 63 10 01 18 01 20 02 28 01',
      ],
      [
        'SetPlayback: every field',
        SetPlaybackSchema,
        { boardId: 'm', state: PlaybackState.PAUSED, positionMs: 1500n, at: { seconds: 1n, nanos: 2 } },
        '0a 01 6d 10 02 18 dc 0b 22 04 08 01 10 02',
      ],
    ]),
  );

  it('builds a stroke op to the expected bytes', () => {
    const op = ops.addObject('p', {
      id: 's1',
      type: ObjectType.STROKE,
      groupId: '',
      zKey: 'k',
      props: { points: [10.04, 20.05, 10.06, 20.04], color: 'blue', size: 4 },
    });
    // Op{page_id, add_object{object{id, type, z_key, props{color, size, points [100, 201, 1, -1]}}}}.
    expect(hex(toBinary(OpSchema, op))).toBe(
      norm(`22 01 70  52 1d  0a 1b  0a 02 73 31  10 01  22 01 6b  2a 10
            0a 04 62 6c 75 65  10 04  3a 06 c8 01 92 03 02 01`),
    );
  });
});

describe('enums', () => {
  // Wire numbers, not names: a renumbered value would silently mean another thing.
  it.each([
    ['ObjectType', ObjectType.POLYGON, 9],
    ['ObjectType', ObjectType.IMAGE, 8],
    ['RejectReason', RejectReason.GROUP_ENDED, 13],
    ['RejectReason', RejectReason.MATH_INVALID, 12],
    ['RejectReason', RejectReason.STALE, 11],
    ['PageBackground', PageBackground.CHALK_BLACK_OLI, 11],
    ['ClearScope', ClearScope.STUDENTS, 2],
    ['SubjectFamily', SubjectFamily.OTHER, 7],
    ['SubjectFamily', SubjectFamily.INFORMATICS, 6],
    ['PlaybackState', PlaybackState.PAUSED, 2],
    ['PermissionMode', PermissionMode.TEACHER, 3],
  ])('%s value %i is %i', (_e, got, want) => {
    expect(got).toBe(want);
  });
});

describe('sync frames', () => {
  const client: [string, DescMessage, string][] = [
    ['hello', HelloSchema, '0a'],
    ['op', OpSchema, '12'],
    ['strokeProgress', StrokeProgressSchema, '1a'],
    ['ping', PingSchema, '22'],
    ['viewProgress', ViewProgressSchema, '2a'],
    ['laser', LaserSchema, '32'],
    ['spotlight', SpotlightSchema, '3a'],
    ['pointer', PointerSchema, '42'],
    ['textDraft', TextDraftSchema, '4a'],
    ['playbackHealth', PlaybackHealthSchema, '52'],
  ];
  const server: [string, DescMessage, string][] = [
    ['helloOk', HelloOkSchema, '0a'],
    ['ack', AckSchema, '12'],
    ['reject', RejectSchema, '1a'],
    ['opBroadcast', OpBroadcastSchema, '22'],
    ['strokeProgress', StrokeProgressSchema, '2a'],
    ['strokeCancel', StrokeCancelSchema, '32'],
    ['heartbeat', HeartbeatSchema, '3a'],
    ['permChanged', PermChangedSchema, '42'],
    ['close', CloseSchema, '4a'],
    ['pong', PongSchema, '52'],
    ['viewProgress', ViewProgressSchema, '5a'],
    ['laser', LaserSchema, '62'],
    ['spotlight', SpotlightSchema, '6a'],
    ['pointer', PointerSchema, '72'],
    ['textDraft', TextDraftSchema, '7a'],
    ['playbackHealth', PlaybackHealthSchema, '82 01'],
  ];
  it('has every case', () => {
    expect(ClientFrameSchema.oneofs[0]?.fields.map((f) => f.localName)).toEqual(client.map(([k]) => k));
    expect(ServerFrameSchema.oneofs[0]?.fields.map((f) => f.localName)).toEqual(server.map(([k]) => k));
  });
  check([
    ...client.map(([k, schema, tag]): [Golden, string] => [
      golden(`ClientFrame ${k}`, ClientFrameSchema, { kind: { case: k, value: create(schema) } } as never, `${tag} 00`),
      `${tag} 00`,
    ]),
    ...server.map(([k, schema, tag]): [Golden, string] => [
      golden(`ServerFrame ${k}`, ServerFrameSchema, { kind: { case: k, value: create(schema) } } as never, `${tag} 00`),
      `${tag} 00`,
    ]),
  ]);

  check(
    rows([
      [
        'Hello: every field, offline_ms at the uint32 limit',
        HelloSchema,
        {
          protoVersion: 1,
          boardId: 'b',
          lastSeq: 3n,
          reopen: true,
          watchSessionId: 'w',
          pendingOps: 2,
          offlineMs: 4_294_967_295,
          clientMs: 5n,
          flushOnly: true,
        },
        '08 01 12 01 62 18 03 20 01 2a 01 77 30 02 38 ff ff ff ff 0f 40 05 48 01',
      ],
      [
        'HelloOk: every field',
        HelloOkSchema,
        {
          protoVersion: 1,
          headSeq: 2n,
          perm: { version: 1n },
          canWrite: true,
          isTeacher: true,
          currentPageId: 'p',
          closed: true,
          hidden: true,
          viewLocked: true,
          showcase: { workspaceId: 'w' },
          parentBoardId: 'm',
          stage: { seq: 1n },
          groupId: 'g',
          groupEnded: true,
          flushOnly: true,
          playbacks: [{ seq: 1n }],
          serverNow: { seconds: 1n },
        },
        `08 01 10 02 1a 02 18 01 20 01 28 01 32 01 70 38 01 40 01 48 01
         52 03 0a 01 77 5a 01 6d 62 02 28 01 6a 01 67 70 01 78 01
         82 01 02 28 01 8a 01 02 08 01`,
      ],
      [
        'Permission: every field',
        PermissionSchema,
        {
          mode: PermissionMode.ALL,
          writers: ['a'],
          version: 7n,
          writersAuto: true,
          stageUid: 's',
          actorUid: 't',
          ownerUid: 'o',
          showcase: true,
          ownerLocked: true,
        },
        '08 01 12 01 61 18 07 20 01 2a 01 73 32 01 74 3a 01 6f 40 01 48 01',
      ],
      [
        'TabPlayback: every field',
        TabPlaybackSchema,
        { boardId: 'm', state: PlaybackState.PLAYING, positionMs: 3n, at: { nanos: 1 }, seq: 4n },
        '0a 01 6d 10 01 18 03 22 02 10 01 28 04',
      ],
      ['Ack: every field', AckSchema, { opId: 'i', seq: 9n, canonical: { opId: 'i' } }, '0a 01 69 10 09 1a 03 0a 01 69'],
      ['Reject: every field', RejectSchema, { opId: 'i', reason: RejectReason.OP_TOO_LARGE, n: 3 }, '0a 01 69 10 07 18 03'],
      [
        'OpBroadcast: every field',
        OpBroadcastSchema,
        { seq: 1n, op: { pageId: 'p' }, uid: 'u', late: true, serverTs: { seconds: 2n }, boardId: 'b' },
        '08 01 12 03 22 01 70 1a 01 75 20 01 2a 02 08 02 32 01 62',
      ],
      [
        'StrokeProgress: every field, packed lists',
        StrokeProgressSchema,
        {
          strokeId: 's',
          pageId: 'p',
          points: [1, -1],
          style: { size: 2 },
          type: ObjectType.HIGHLIGHT,
          uid: 'u',
          end: true,
          frame: 3,
          tMs: [1, 300],
          sentMs: 5n,
          prevTail: [-2],
          brush: 2,
          pressure: [1023],
        },
        '0a 01 73 12 01 70 1a 02 02 01 22 02 10 02 28 02 32 01 75 38 01 40 03 4a 03 01 ac 02 50 05 5a 01 03 60 02 6a 02 ff 07',
      ],
      [
        'ViewProgress: every field',
        ViewProgressSchema,
        { pageId: 'p', view: { x: 1 }, sentMs: 5n, uid: 'u' },
        '0a 01 70 12 02 08 02 18 05 22 01 75',
      ],
      [
        'Laser: every field',
        LaserSchema,
        { trailId: 'l', pageId: 'p', points: [3], prevTail: [-3], end: true, sentMs: 1n, uid: 'u' },
        '0a 01 6c 12 01 70 1a 01 06 22 01 05 28 01 30 01 3a 01 75',
      ],
      ['Spotlight: every field', SpotlightSchema, { pageId: 'p', x: -1, y: 2, uid: 'u' }, '0a 01 70 10 01 18 04 22 01 75'],
      [
        'Pointer: every field',
        PointerSchema,
        { pageId: 'p', x: 1, y: -2, hidden: true, uid: 'u' },
        '0a 01 70 10 02 18 03 20 01 2a 01 75',
      ],
      [
        'TextDraft: every field',
        TextDraftSchema,
        { id: 'd', pageId: 'p', props: { text: 'a' }, rev: 2, edit: true, end: true, uid: 'u' },
        '0a 01 64 12 01 70 1a 03 22 01 61 20 02 28 01 30 01 3a 01 75',
      ],
      [
        'PlaybackHealth: every field',
        PlaybackHealthSchema,
        { boardId: 'm', ok: true, reason: 'AD', uid: 'u' },
        '0a 01 6d 10 01 1a 02 41 44 22 01 75',
      ],
      ['StrokeCancel', StrokeCancelSchema, { strokeId: 's' }, '0a 01 73'],
      [
        'Heartbeat: every field',
        HeartbeatSchema,
        { headSeq: 1n, permVersion: 2n, mathFamily: SubjectFamily.CHEMISTRY },
        '08 01 10 02 18 04',
      ],
      [
        'PermChanged: every field',
        PermChangedSchema,
        { perm: { writersAuto: true }, canWrite: true, groupEnded: true },
        '0a 02 20 01 10 01 18 01',
      ],
      ['Close: every field', CloseSchema, { code: 4410, reason: 'x' }, '08 ba 22 12 01 78'],
      ['Ping', PingSchema, {}, ''],
      ['Pong', PongSchema, {}, ''],
    ]),
  );
});

describe('HTTP payloads', () => {
  check(
    rows([
      [
        'GetOpsRequest: every field',
        GetOpsRequestSchema,
        { boardId: 'b', since: 5n, limit: 500, pageId: 'p' },
        '0a 01 62 10 05 18 f4 03 22 01 70',
      ],
      ['GetOpsResponse: every field', GetOpsResponseSchema, { ops: [{ seq: 1n }], headSeq: 2n, more: true }, '0a 02 08 01 10 02 18 01'],
      [
        'BoardOp: every field',
        BoardOpSchema,
        { seq: 1n, op: { opId: 'i' }, uid: 'u', late: true, serverTs: { seconds: 1n } },
        '08 01 12 03 0a 01 69 1a 01 75 20 01 2a 02 08 01',
      ],
      ['GetSnapshotRequest', GetSnapshotRequestSchema, { boardId: 'b', pageId: 'p' }, '0a 01 62 12 01 70'],
      [
        'PageSnapshot: every field',
        PageSnapshotSchema,
        { pageId: 'p', seq: 57n, objects: [{ id: 'o' }], view: { zoom: 1000 } },
        '0a 01 70 10 39 1a 03 0a 01 6f 22 03 18 e8 07',
      ],
    ]),
  );
});
