// A past lesson's review as a student reads it: the items of each tab (board
// pages, materials, own work, group work, quiz results), the signed address
// of one item, and the lesson's material tabs. Board pages have no stored
// picture here, so their address is always RECORD_NOT_READY: the client
// draws them itself from the board's snapshot and ops.

import { create } from '@bufbuild/protobuf';
import { ObjectType, OpSchema, type Op } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { headSeq, livePages, type BoardState } from '../collab/board-state';
import { reviewFilesOf, signedReviewUrl, type ReviewFile } from '../review/files';
import { reviewSettings } from '../review/settings';
import { seedPastAttendance } from '../review/attendance';
import { pastQuizRunsOf } from '../review/quiz';
import { seedPastPdf } from '../review/past-pdf';
import type { World } from '../world';
import { inClass, iso, type Ports, type Root } from './common';
import { refusal, type GqlContext } from './endpoint';
import { signedAssetUrl } from './object-views';
import { tabsOf, tabView } from './views';

const KINDS = ['BOARD', 'MATERIAL', 'WORKSPACE', 'GROUP_BOARD', 'QUIZ'] as const;
type Kind = (typeof KINDS)[number];
const PAGE_ITEM = /^(board|workspace|group|material):([^:]+):([^:]+)$/;
const MATERIAL_ITEM = /^material:([^:]+)$/;

const notReady = (what: string) => refusal('BAD_REQUEST', what, { reason: 'RECORD_NOT_READY' });

const MIME_OF: Record<string, string> = { PDF: 'application/pdf', PNG: 'image/png', JPG: 'image/jpeg', AUDIO: 'audio/mpeg', YOUTUBE: 'text/uri-list', WEB: 'text/uri-list' };

interface Item {
  kind: Kind;
  id: string;
  title: string;
  mime: string | null;
  ownerName: string | null;
  groupId: string | null;
  groupLabel: string | null;
  groupRunNo: number | null;
  seqInGroup: number | null;
  savedAt: string | null;
  visibleToStudentsAtEnd: boolean | null;
  reviewUrl: null;
  defaultTitleSeq: number | null;
}

const item = (kind: Kind, id: string, o: Partial<Item> = {}): Item => ({
  kind,
  id,
  title: '',
  mime: 'image/png',
  ownerName: null,
  groupId: null,
  groupLabel: null,
  groupRunNo: null,
  seqInGroup: null,
  savedAt: null,
  visibleToStudentsAtEnd: null,
  reviewUrl: null,
  defaultTitleSeq: null,
  ...o,
});

const seeded = new WeakSet<BoardState>();

/** A finished demo lesson's class board (and a tab board without a file) carries ink, a shape and a formula, as the teacher left it. */
function seedClassBoard(ports: Ports, world: World, board: BoardState): void {
  if (seeded.has(board) || !ports.collab) return;
  const page = livePages(board)[0];
  const teacher = world.accounts.get(world.subjectOfSession(board.sessionId)?.teacherIds[0] ?? '');
  if (!page || !teacher) return;
  seeded.add(board);
  const add = (n: number, object: Record<string, unknown>): Op =>
    create(OpSchema, { opId: `rv-${board.id}-${n}`, pageId: page.id, kind: { case: 'addObject', value: { object: object as never } } });
  const color = '#1f2a44';
  const ops = [
    ...[0, 1, 2, 3].map((i) => add(i, { id: `rv-ink-${i}`, type: ObjectType.STROKE, zKey: `a${i}`, props: { color: 'blue', size: 40, points: [1500 + i * 1800, 2500, 5000, 4000, 2000, -1500] } })),
    add(10, { id: 'rv-rect', type: ObjectType.RECT, zKey: 'b0', props: { color: 'red', size: 30, points: [9000, 1200, 4000, 3000] } }),
    add(11, {
      id: 'rv-math',
      type: ObjectType.TEXT,
      zKey: 'c0',
      props: { color, fontSize: 40, points: [1200, 6500], text: 'Diện tích: S = a·h/2', runs: { items: [{ text: 'Diện tích: ', color, fontSize: 40 }, { text: 'S = a·h/2', color, fontSize: 40, math: 'S=\\frac{a\\cdot h}{2}' }] } },
    }),
  ];
  // The lesson is over: these go in as the server's own, past the closed board.
  for (const op of ops) ports.collab.commit(board, op, teacher, true, { flushOnly: false, skewMs: 0, system: true });
}

function ownBoards(world: World, sessionId: string, kind: BoardState['kind'], viewerId: string): BoardState[] {
  return [...world.boards.values()].filter(
    (b) => b.sessionId === sessionId && b.kind === kind && (kind === 'WORKSPACE' ? b.ownerUid === viewerId : b.pastMembers.has(viewerId)),
  );
}

function itemsOf(ctx: GqlContext, ports: Ports, sessionId: string, kind: Kind, viewerId: string): { items: Item[]; files: ReviewFile[] } {
  const { world } = ctx;
  const s = world.sessions.get(sessionId)!;
  const board = world.boards.get(s.classBoardId);
  const files = s.status === 'ENDED' ? reviewFilesOf(s.id) : [];
  if (kind === 'BOARD') {
    if (!board) return { items: [], files };
    if (s.status === 'ENDED') seedClassBoard(ports, world, board);
    return { items: livePages(board).map((p, i) => item('BOARD', `board:${board.id}:${p.id}`, { title: p.title, defaultTitleSeq: p.title ? null : i + 1 })), files };
  }
  if (kind === 'MATERIAL') {
    const tabs = board ? tabsOf(world, board).filter((t) => t.kind === 'TAB' && !t.removed) : [];
    const fromTabs = tabs.map((t) => {
      const m = world.materials.get(t.id);
      // A tab without a file is a board of its own: shown as its pages, like a picture.
      if (!m && s.status === 'ENDED') seedClassBoard(ports, world, t);
      return item('MATERIAL', `material:${t.id}`, { title: world.boardTitles.get(t.id) ?? m?.fileName ?? '', mime: m ? (MIME_OF[m.kind] ?? null) : 'image/png', visibleToStudentsAtEnd: !t.hidden });
    });
    return { items: [...fromTabs, ...files.map((f) => item('MATERIAL', `material:${f.board}`, { title: f.title, mime: f.mime, visibleToStudentsAtEnd: true }))], files };
  }
  const viewer = world.accounts.get(viewerId)!;
  if (kind === 'WORKSPACE') {
    const items = ownBoards(world, s.id, 'WORKSPACE', viewerId).flatMap((b) =>
      livePages(b).map((p, i) => item('WORKSPACE', `workspace:${b.id}:${p.id}`, { title: p.title, ownerName: viewer.displayName, defaultTitleSeq: p.title ? null : i + 1 })),
    );
    return { items, files };
  }
  if (kind === 'GROUP_BOARD') {
    const items = ownBoards(world, s.id, 'GROUP', viewerId).flatMap((b) =>
      livePages(b).map((p, i) =>
        item('GROUP_BOARD', `group:${b.id}:${p.id}`, { groupId: b.groupId, groupLabel: 'Nhóm 1', groupRunNo: 1, seqInGroup: i + 1, defaultTitleSeq: i + 1 }),
      ),
    );
    return { items, files };
  }
  return { items: [], files };
}

function groupRoundsOf(ctx: GqlContext, sessionId: string, viewerId: string) {
  const groups = ownBoards(ctx.world, sessionId, 'GROUP', viewerId);
  if (groups.length === 0) return [];
  const names = (b: BoardState) => [...b.pastMembers].map((id) => ctx.world.accounts.get(id)?.displayName ?? '').filter(Boolean);
  return [{ roundNo: 1, startedAt: null, endedAt: null, task: null, groups: groups.map((b) => ({ groupId: b.groupId, label: 'Nhóm 1', memberNames: names(b), workCount: livePages(b).length })) }];
}

export function reviewRoot(ports: Ports): Root {
  return {
    sessionReviewItems({ sessionId, kind }, ctx) {
      const c = inClass(ctx, sessionId);
      if (!KINDS.includes(kind as Kind)) throw refusal('BAD_REQUEST', 'Loại mục không hợp lệ');
      if (reviewSettings(ctx.world).building.has(c.session.id) || c.session.status !== 'ENDED') throw notReady('Bản ghi buổi học đang được tổng hợp');
      const k = kind as Kind;
      seedPastAttendance(ctx.world, ctx.now);
      seedPastPdf(ctx.world, ctx.now);
      const { items } = itemsOf(ctx, ports, c.session.id, k, c.viewer.id);
      return {
        kind: k,
        items,
        quizRuns: k === 'QUIZ' && !c.staff ? pastQuizRunsOf(ctx.world, c.session, c.viewer.id) : [],
        groupRounds: k === 'GROUP_BOARD' ? groupRoundsOf(ctx, c.session.id, c.viewer.id) : [],
      };
    },

    sessionReviewUrl({ sessionId, itemId }, ctx) {
      const c = inClass(ctx, sessionId);
      const id = String(itemId);
      const page = PAGE_ITEM.exec(id);
      const material = MATERIAL_ITEM.exec(id);
      if (!page && !material) throw refusal('BAD_REQUEST', 'Mã mục không hợp lệ', { reason: 'INVALID_ITEM' });
      if (c.session.status !== 'ENDED') throw notReady('Buổi học chưa kết thúc');
      if (page) {
        const [, kind, boardId, pageId] = page;
        const b = ctx.world.boards.get(boardId!);
        const owned = b && b.sessionId === c.session.id && b.pages.get(pageId!) && (kind !== 'workspace' || b.ownerUid === c.viewer.id || c.staff);
        if (!owned || kind === 'material') throw refusal('NOT_FOUND', 'Không có mục này');
        throw notReady('Chưa có ảnh của trang này');
      }
      const board = material![1]!;
      const life = Math.min(reviewSettings(ctx.world).urlLifeMs, 300_000);
      const file = reviewFilesOf(c.session.id).find((f) => f.board === board);
      if (file) {
        const exp = ctx.now + life;
        return { url: signedReviewUrl(ctx.baseUrl, id, exp), expiresAt: iso(exp) };
      }
      const tab = ctx.world.boards.get(board);
      const m = ctx.world.materials.get(board);
      if (!tab || tab.sessionId !== c.session.id || tab.kind !== 'TAB' || tab.removed) throw refusal('NOT_FOUND', 'Không có mục này');
      if (!m || !m.assetId) throw notReady('Học liệu chưa sẵn sàng');
      const url = signedAssetUrl(ctx, m.assetId);
      const exp = Number(new URL(url).searchParams.get('exp'));
      return { url, expiresAt: iso(exp) };
    },

    sessionReview({ sessionId }, ctx) {
      const c = inClass(ctx, sessionId);
      seedPastPdf(ctx.world, ctx.now);
      const board = ctx.world.boards.get(c.session.classBoardId);
      if (!board) return { board: null, tabs: [] };
      if (c.session.status === 'ENDED') seedClassBoard(ports, ctx.world, board);
      const tabs = tabsOf(ctx.world, board).filter((t) => c.staff || !t.hidden);
      return { board: { id: board.id, headSeq: headSeq(board) }, tabs: tabs.map((t, i) => tabView(ctx, board, t, i)) };
    },
  };
}

/** The file behind a review address, for the file route. */
export function reviewFileOf(world: World, itemId: string): ReviewFile | null {
  const board = MATERIAL_ITEM.exec(itemId)?.[1];
  if (!board) return null;
  for (const s of world.sessions.values()) {
    const f = reviewFilesOf(s.id).find((x) => x.board === board);
    if (f) return f;
  }
  return null;
}
