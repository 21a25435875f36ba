// The student's group queries and commands. Each command answers the fresh
// `myGroup`; a refusal carries its reason as the school's would.

import { inClass, studentOnly, type Ports, type Root } from '../common';
import { refusal, type GqlContext } from '../endpoint';
import { bump, type GroupPorts } from './ops';
import { issueRoomToken } from '../room';
import { slotOf } from '../screen-share';
import { activityOf, groupOf, placeOf, truthRoomOf, type GroupActivity } from './state';
import { myGroupView } from './view';

function studentIn(ctx: GqlContext, sessionId: unknown) {
  const c = inClass(ctx, sessionId);
  studentOnly(c);
  if (c.session.status === 'ENDED') throw refusal('FORBIDDEN', 'Buổi học đã kết thúc', { reason: 'SESSION_ENDED' });
  if (!ctx.world.inRoom(c.session.id, c.viewer.id)) throw refusal('FORBIDDEN', 'Bạn chưa vào lớp', { reason: 'NOT_IN_ROOM' });
  return c;
}

function runningFor(ctx: GqlContext, sessionId: unknown) {
  const c = studentIn(ctx, sessionId);
  const a = activityOf(ctx.world, c.session.id);
  if (!a || a.status !== 'RUNNING') throw refusal('FAILED_PRECONDITION', 'Chưa có hoạt động nhóm', { reason: 'GROUPS_NOT_RUNNING' });
  return { c, a, me: c.viewer.id };
}

function myGroupOrRefuse(a: GroupActivity, me: string) {
  const g = groupOf(a, me);
  if (!g) throw refusal('FAILED_PRECONDITION', 'Bạn chưa có nhóm', { reason: 'NO_GROUP' });
  return g;
}

export function groupsRoot(ports: Ports): Root {
  const gp = (ctx: GqlContext): GroupPorts => ({ world: ctx.world, rt: ports.rt, now: ctx.now });
  const answer = (ctx: GqlContext, a: GroupActivity, me: string) => myGroupView(ctx.world, a, me, ctx.now);
  return {
    // A view-only grant to the main room for a student inside a group room
    // while a teacher or assistant holds the share slot.
    shareViewToken({ sessionId }, ctx) {
      const { c, a, me } = runningFor(ctx, sessionId);
      if (truthRoomOf(a, me).kind !== 'GROUP') throw refusal('FAILED_PRECONDITION', 'Bạn không ở phòng nhóm', { reason: 'NOT_IN_GROUP_ROOM' });
      const slot = slotOf(c.session).slot;
      if (!slot || slot.role === 'STUDENT') throw refusal('NOT_FOUND', 'Giáo viên không chia sẻ màn hình', { reason: 'NO_SHARE' });
      const t = issueRoomToken(ctx, c.viewer, c.session.id, `view:${me}`);
      return { room: t.room, token: t.token, shareId: slot.shareId, sharerId: slot.sharerId };
    },

    myGroup({ sessionId }, ctx) {
      const c = inClass(ctx, sessionId);
      const a = activityOf(ctx.world, c.session.id);
      return a ? answer(ctx, a, c.viewer.id) : null;
    },

    enterGroupRoom({ sessionId }, ctx) {
      const { a, me } = runningFor(ctx, sessionId);
      myGroupOrRefuse(a, me);
      const place = placeOf(a, me);
      if (!place.entered) {
        Object.assign(place, { entered: true, inviteKind: null, atMainSince: null, declinedAt: null });
        bump(gp(ctx), a, false);
      }
      return answer(ctx, a, me);
    },

    leaveToMain({ sessionId }, ctx) {
      const { a, me } = runningFor(ctx, sessionId);
      myGroupOrRefuse(a, me);
      if (!a.allowReturn) throw refusal('FORBIDDEN', 'Giáo viên chưa cho về lớp chính', { reason: 'RETURN_NOT_ALLOWED' });
      const place = placeOf(a, me);
      if (place.entered) {
        Object.assign(place, { entered: false, atMainSince: ctx.now });
        bump(gp(ctx), a, false);
      }
      return answer(ctx, a, me);
    },

    declineGroupInvite({ sessionId }, ctx) {
      const { a, me } = runningFor(ctx, sessionId);
      myGroupOrRefuse(a, me);
      const place = placeOf(a, me);
      if (place.entered) throw refusal('FAILED_PRECONDITION', 'Bạn đang ở trong nhóm', { reason: 'ALREADY_ENTERED' });
      if (place.inviteKind) {
        Object.assign(place, { inviteKind: null, declinedAt: ctx.now });
        bump(gp(ctx), a, false);
      }
      return answer(ctx, a, me);
    },

    chooseGroup({ sessionId, groupId }, ctx) {
      const { a, me } = runningFor(ctx, sessionId);
      if (a.method !== 'CHOOSE') throw refusal('FAILED_PRECONDITION', 'Giáo viên đã xếp nhóm', { reason: 'NOT_CHOOSING' });
      if (groupOf(a, me)) throw refusal('FAILED_PRECONDITION', 'Bạn đã có nhóm', { reason: 'ALREADY_IN_GROUP' });
      const g = a.groups.find((x) => x.id === groupId);
      if (!g) throw refusal('NOT_FOUND', 'Không có nhóm này', { reason: 'NO_GROUP' });
      if (g.members.length >= a.chooseCap) throw refusal('FAILED_PRECONDITION', 'Nhóm đã đủ chỗ', { reason: 'GROUP_FULL' });
      g.members.push(me);
      g.leaderId ??= me;
      Object.assign(placeOf(a, me), { entered: true, inviteKind: null });
      // The others' choosers show the seat taken.
      bump(gp(ctx), a, true, me);
      return answer(ctx, a, me);
    },

    submitGroupWork({ sessionId, assetId, idempotencyKey }, ctx) {
      const { a, me } = runningFor(ctx, sessionId);
      const g = myGroupOrRefuse(a, me);
      const key = String(idempotencyKey ?? '');
      if (!key) throw refusal('BAD_REQUEST', 'Thiếu khoá gửi', { reason: 'IDEMPOTENCY_KEY_REQUIRED' });
      if (!g.submitKeys.has(key)) {
        g.submitKeys.add(key);
        Object.assign(g, { submittedAt: ctx.now, submittedBy: me, submissionAssetId: typeof assetId === 'string' ? assetId : null });
        bump(gp(ctx), a, false);
        ports.rt.notifySession(a.sessionId, 'group.submitted', { group_id: g.id });
      }
      return answer(ctx, a, me);
    },

    raiseGroupHand({ sessionId, on }, ctx) {
      const { a, me } = runningFor(ctx, sessionId);
      const g = myGroupOrRefuse(a, me);
      const had = g.hands.has(me);
      if (on) g.hands.add(me);
      else g.hands.delete(me);
      if (had !== !!on) {
        bump(gp(ctx), a, false);
        ports.rt.notifySession(a.sessionId, 'group.hands.changed', { group_id: g.id, count: g.hands.size });
      }
      return answer(ctx, a, me);
    },

    requestPresent({ sessionId, on }, ctx) {
      const { a, me } = runningFor(ctx, sessionId);
      const g = myGroupOrRefuse(a, me);
      g.presentRequestedAt = on ? ctx.now : null;
      bump(gp(ctx), a, false);
      ports.rt.notifySession(a.sessionId, 'group.present.changed', { group_id: g.id, requested: !!on, presenting: a.presentingGroupId === g.id });
      return answer(ctx, a, me);
    },
  };
}
