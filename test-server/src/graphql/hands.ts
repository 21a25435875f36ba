// Raised hands and their pins, speaking turns, the stage, microphone
// reports and reactions.

import type { ClassSession, HandRaise } from '../world';
import { inClass, iso, studentOnly, type InClass, type Ports, type Root } from './common';
import { refusal, type GqlContext } from './endpoint';
import { recordReport } from './session-script';
import { personView } from './views';
import { settleTurn } from './speak-turns';

/** A student may send one reaction in this time. */
export const REACTION_GAP_MS = 2_000;
const REACTIONS = new Set(['CLAP', 'HEART', 'SMILE', 'THINKING', 'THUMBS_UP', 'WOW']);

function inRoom(ctx: GqlContext, sessionId: unknown): InClass {
  const c = inClass(ctx, sessionId);
  studentOnly(c);
  if (c.session.status === 'ENDED') throw refusal('FORBIDDEN', 'Buổi học đã kết thúc', { reason: 'SESSION_ENDED' });
  if (!ctx.world.inRoom(c.session.id, c.viewer.id)) throw refusal('FORBIDDEN', 'Bạn chưa vào lớp', { reason: 'NOT_IN_ROOM' });
  return c;
}

function queue(s: ClassSession): HandRaise[] {
  return [...s.hands.values()].sort((a, b) => a.order - b.order);
}

function raiseView(s: ClassSession, h: HandRaise) {
  return { raisedAt: iso(h.raisedAt), position: queue(s).indexOf(h) + 1 };
}

export function handsRoot(ports: Ports): Root {
  const { rt } = ports;
  return {
    raisedHands({ sessionId }, ctx) {
      const c = inClass(ctx, sessionId);
      const s = c.session;
      settleTurn(s, ctx.now);
      const turn = s.activeTurn;
      return {
        hands: queue(s).map((h, i) => ({
          account: personView(ctx.world, h.accountId),
          raisedAt: iso(h.raisedAt),
          position: i + 1,
          // Staff see every pin, a student only their own.
          pin: h.pin && (c.staff || h.accountId === c.viewer.id) ? { ...h.pin } : null,
        })),
        activeTurn: turn
          ? { id: turn.id, account: personView(ctx.world, turn.accountId), status: turn.status, failReason: turn.failReason, invitedAt: iso(turn.invitedAt), auto: turn.auto }
          : null,
      };
    },

    raiseHand({ sessionId }, ctx) {
      const { session: s, viewer } = inRoom(ctx, sessionId);
      let h = s.hands.get(viewer.id);
      if (!h) {
        h = { accountId: viewer.id, raisedAt: ctx.now, order: ++s.handOrder, pin: null };
        s.hands.set(viewer.id, h);
        rt.handsChanged(s.id);
      }
      return raiseView(s, h);
    },

    lowerHand({ sessionId }, ctx) {
      const { session: s, viewer } = inClass(ctx, sessionId);
      if (s.hands.delete(viewer.id)) rt.handsChanged(s.id);
      return true;
    },

    pinHand({ sessionId, boardId, pageId, x, y }, ctx) {
      const { session: s, viewer } = inRoom(ctx, sessionId);
      const h = s.hands.get(viewer.id);
      if (!h) throw refusal('FORBIDDEN', 'Giơ tay trước rồi mới ghim', { reason: 'HAND_NOT_RAISED' });
      const board = ctx.world.boards.get(String(boardId));
      const page = board?.sessionId === s.id ? board.pages.get(String(pageId)) : undefined;
      if (!page || page.deleted) throw refusal('NOT_FOUND', 'Không có trang này');
      h.pin = { boardId: board!.id, pageId: page.id, x: Number(x), y: Number(y) };
      rt.notifySession(s.id, 'hand.pins.changed');
      return raiseView(s, h);
    },

    leaveStage({ sessionId }, ctx) {
      const { session: s, viewer } = inClass(ctx, sessionId);
      const board = ctx.world.boards.get(s.classBoardId);
      if (board && board.perm.stageUid === viewer.id) {
        board.perm.stageUid = '';
        board.perm.version += 1;
        ports.collab?.permChanged(board, viewer.id);
        rt.notifySession(s.id, 'stage.changed', { parts: ['board'] });
      }
      return true;
    },

    sendReaction({ sessionId, reaction }, ctx) {
      const { session: s, viewer } = inRoom(ctx, sessionId);
      if (!REACTIONS.has(String(reaction))) throw refusal('BAD_REQUEST', 'Không có cảm xúc này');
      if (s.reactionsOff) throw refusal('FORBIDDEN', 'Giáo viên đã tắt cảm xúc', { reason: 'REACTIONS_OFF' });
      const last = s.lastReactionAt.get(viewer.id);
      if (last !== undefined && ctx.now - last < REACTION_GAP_MS) throw refusal('RATE_LIMITED', 'Chờ một chút rồi gửi tiếp');
      s.lastReactionAt.set(viewer.id, ctx.now);
      rt.reaction(s.id, viewer.id, String(reaction));
      return true;
    },

    reportSpeakTurn({ sessionId, turnId, status, failReason }, ctx) {
      const { session: s, viewer } = inClass(ctx, sessionId);
      recordReport(ctx.world, { at: ctx.now, sessionId: s.id, accountId: viewer.id, kind: 'speakTurn', fields: { turnId, status, failReason: failReason ?? null } });
      settleTurn(s, ctx.now);
      const turn = s.activeTurn;
      if (!turn || turn.id !== turnId || turn.accountId !== viewer.id) throw refusal('NOT_FOUND', 'Không có lượt nói này');
      if (status !== 'SPEAKING' && status !== 'FAILED') throw refusal('BAD_REQUEST', 'Chỉ báo đang nói hoặc không nói được');
      turn.status = status as typeof turn.status;
      turn.failReason = status === 'FAILED' ? ((failReason as typeof turn.failReason) ?? 'NETWORK') : null;
      rt.notifySession(s.id, 'speak.changed');
      return true;
    },

    // The group room's "is speaking" flag; the school drops it after 3 s without a report.
    reportSpeaking({ sessionId, speaking }, ctx) {
      const { session: s, viewer } = inRoom(ctx, sessionId);
      recordReport(ctx.world, { at: ctx.now, sessionId: s.id, accountId: viewer.id, kind: 'speaking', fields: { speaking: speaking === true } });
      return true;
    },

    reportMicState({ sessionId, kind, version, reason }, ctx) {
      const { session: s, viewer } = inClass(ctx, sessionId);
      recordReport(ctx.world, { at: ctx.now, sessionId: s.id, accountId: viewer.id, kind: 'mic', fields: { kind, version, reason: reason ?? null } });
      const stay = ctx.world.inRoom(s.id, viewer.id);
      if (stay) stay.mic = { kind: String(kind), version: Number(version), reason: typeof reason === 'string' ? reason : null, at: ctx.now };
      return true;
    },
  };
}
