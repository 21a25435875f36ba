// The lesson's own moves, each made of the teacher's existing actions: the
// teacher's camera, voice and screen in the class's media rooms, strokes on
// the class board, the material and the song shown, stars for everyone in
// the room, the first raised hand invited to speak, the class split into
// groups of a size. Any other step is a room action of the control API.

import { ObjectType } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { CollabHub } from '../collab/hub';
import { livePages } from '../collab/board-state';
import { classBoardOf, commit } from '../graphql/class-board-actions';
import { sessionOf, teacherOf } from '../graphql/class-settings';
import { HttpError, optNum, optStr } from '../http-util';
import { demoMediaOnce } from '../media/demo-media';
import type { RtHub } from '../rt/hub';
import type { ClassSession, World } from '../world';
import type { LessonRun, StepResult } from './run';
import type { LessonStep } from './script';

/** The fake media rooms of the pages (Chromium suites); absent where no media runs. */
export interface LessonMedia {
  /** Tokens of the rooms connected now. */
  rooms(): string[];
  /** A person of the school in one room: join, leave, speak (as `POST /__test/media/people`). */
  people(token: string, body: Record<string, unknown>): Promise<unknown>;
  /** A raw command to one room. */
  send(token: string, cmd: Record<string, unknown>): Promise<unknown>;
}

export interface LessonPorts {
  world: World;
  rt: RtHub;
  collab: CollabHub;
  now: number;
  media: LessonMedia | null;
  /** A room action of the control API on a class; throws its refusal. */
  room(sessionId: string, action: string, body: Record<string, unknown>): unknown;
}

type Move = (p: LessonPorts, run: LessonRun, s: ClassSession, body: Record<string, unknown>) => unknown | Promise<unknown>;

const inRoom = (p: LessonPorts, s: ClassSession) => [...p.world.studentsOf(s.id)].filter((id) => p.world.inRoom(s.id, id));

/** A stroke of the teacher's: a zigzag across the page, the n-th a little lower. */
function strokePoints(n: number): number[] {
  const pts = [200 + ((n * 97) % 900), 150 + n * 60];
  for (let k = 1; k < 16; k++) pts.push(40, k % 2 === 0 ? 20 : -20);
  return pts;
}

const MOVES: Record<string, Move> = {
  async teacher(p, run, s, body) {
    if (typeof body.in === 'boolean') run.teacher.in = body.in;
    if (typeof body.speaking === 'boolean') run.teacher.speaking = body.speaking;
    p.room(s.id, 'presence', { present: run.teacher.in });
    await syncTeacher(p, run);
    return { ...run.teacher };
  },
  draw(p, _run, s, body) {
    const board = classBoardOf(p, s);
    const who = teacherOf(p.world, s, {});
    const page = board.currentPageId || livePages(board)[0]?.id;
    if (!page) throw new HttpError(409, 'the class board has no page', 'FAILED_PRECONDITION', 'NO_PAGE');
    const n = optNum(body.strokes, 'strokes') ?? 1;
    const ids: string[] = [];
    for (let i = 0; i < n; i++) {
      const id = `lesson-stroke-${board.log.length + 1}`;
      commit(p, board, who, { case: 'addObject', value: { object: { id, type: ObjectType.STROKE, zKey: `t${String(board.log.length + 1).padStart(6, '0')}`, props: { color: '#d1261f', size: 5, points: strokePoints(i) } } } }, { pageId: page });
      ids.push(id);
    }
    return { boardId: board.id, pageId: page, strokes: ids };
  },
  material(p, _run, s) {
    const board = classBoardOf(p, s);
    const tab = [...p.world.boards.values()].find((b) => b.parentBoardId === board.id && b.kind === 'TAB' && !b.removed && !b.hidden && !p.world.materials.get(b.id)?.durationMs);
    if (!tab) throw new HttpError(409, 'the class board has no material to show', 'FAILED_PRECONDITION', 'NO_MATERIAL');
    return p.room(s.id, 'view', { source: tab.id });
  },
  'media-tab'(p, _run, s) {
    // The song tab, made and played once; shown again from the start later.
    if (demoMediaOnce(p, s)) return { tab: `${s.classBoardId}-bai-hat`, made: true };
    const tab = `${s.classBoardId}-bai-hat`;
    p.room(s.id, 'view', { source: tab });
    return p.room(s.id, 'playback', { tab, state: 'PLAYING', positionMs: 0 });
  },
  'stars-all'(p, _run, s, body) {
    const reason = optStr(body.reason, 'reason') ?? 'DID_WELL';
    return inRoom(p, s).map((accountId) => p.room(s.id, 'stars', { accountId, reason }));
  },
  'invite-hand'(p, _run, s) {
    const first = [...s.hands.values()].sort((a, b) => a.order - b.order).find((h) => p.world.inRoom(s.id, h.accountId));
    return first ? p.room(s.id, 'speak-invite', { accountId: first.accountId }) : { invited: null };
  },
  'end-turn'(p, _run, s) {
    return s.activeTurn ? p.room(s.id, 'speak-end', {}) : { ended: null };
  },
  'groups-open'(p, _run, s, body) {
    const perGroup = optNum(body.perGroup, 'perGroup') ?? 3;
    const { perGroup: _, ...rest } = body;
    return p.room(s.id, 'groups', { op: 'start', ...rest, count: Math.max(1, Math.ceil(inRoom(p, s).length / perGroup)) });
  },
  async 'share-on'(p, run, s) {
    const slot = p.room(s.id, 'share-take', {});
    run.teacher.screen = true;
    await syncTeacher(p, run);
    p.room(s.id, 'share-stage', { on: true });
    return slot;
  },
  async 'share-off'(p, run, s) {
    const slot = p.room(s.id, 'share-stop', {});
    run.teacher.screen = false;
    await syncTeacher(p, run);
    p.room(s.id, 'share-stage', { on: false });
    return slot;
  },
};

/** Runs one step; a refusal is the step's result, and the lesson goes on. */
export async function performStep(p: LessonPorts, run: LessonRun, step: LessonStep): Promise<StepResult> {
  const at = p.now;
  try {
    const s = sessionOf(p.world, run.sessionId);
    const move = MOVES[step.do];
    const result = move ? await move(p, run, s, step.body ?? {}) : p.room(s.id, step.do, step.body ?? {});
    return { mark: step.mark, at, ok: true, result };
  } catch (e) {
    if (!(e instanceof HttpError)) throw e;
    return { mark: step.mark, at, ok: false, error: { status: e.status, ...(e.code ? { code: e.code } : {}), ...(e.reason ? { reason: e.reason } : {}), message: e.message } };
  }
}

/**
 * Brings every media room of the class's main room to what the teacher
 * does: in with camera and voice, speaking or not, the screen published
 * while sharing. A page that connected since (after a drop, back from a
 * group) gets the teacher too.
 */
export async function syncTeacher(p: LessonPorts, run: LessonRun): Promise<void> {
  const media = p.media;
  if (!media) return;
  const accountId = p.world.subjectOfSession(run.sessionId)?.teacherIds[0];
  if (!accountId) return;
  const tokens = media.rooms().filter((t) => p.world.roomTokens.get(t)?.room === run.sessionId);
  for (const t of [...run.rooms.keys()]) if (!tokens.includes(t)) run.rooms.delete(t);
  const want = run.teacher;
  for (const token of tokens) {
    const had = run.rooms.get(token);
    if (!want.in) {
      if (had) await media.people(token, { op: 'leave', accountId });
      run.rooms.delete(token);
      continue;
    }
    const now = had ?? { in: true, speaking: false, screen: false };
    if (!had) await media.people(token, { op: 'join', accountId, camera: true, mic: true });
    if (now.speaking !== want.speaking) await media.people(token, { op: 'speak', accountId, on: want.speaking });
    if (now.screen !== want.screen) {
      await media.send(token, want.screen ? { op: 'publish', identity: accountId, source: 'screen' } : { op: 'mute', identity: accountId, source: 'screen', muted: true });
    }
    run.rooms.set(token, { ...want });
  }
}
