// The student's `myGroup` answer.

import type { World } from '../../world';
import { iso, isoOrNull } from '../common';
import { groupChatLastSeq } from '../chat';
import { personView } from '../views';
import { groupOf, placeOf, truthRoomOf, type GroupActivity, type GroupRec, type GroupTask } from './state';

const member = (world: World, id: string) => personView(world, id);

function groupView(world: World, g: GroupRec, cap: number) {
  return { id: g.id, idx: g.idx, name: g.name, members: g.members.map((m) => member(world, m)), leaderId: g.leaderId, full: cap > 0 && g.members.length >= cap };
}

export function myGroupView(world: World, a: GroupActivity, accountId: string, now: number) {
  const session = world.sessions.get(a.sessionId)!;
  const g = groupOf(a, accountId);
  const place = placeOf(a, accountId);
  const room = truthRoomOf(a, accountId);
  const task = g?.tasks.at(-1) ?? null;
  return {
    __typename: 'MyGroup',
    activityId: a.id,
    version: a.version,
    status: a.status,
    group: g ? groupView(world, g, a.chooseCap) : null,
    task: task?.text ?? null,
    taskVersion: g?.taskVersion ?? 0,
    attachPageId: null,
    attachTitle: null,
    boardId: g?.boardId ?? null,
    endsAt: isoOrNull(a.endsAt),
    returnAt: isoOrNull(a.returnAt),
    visitors: (g?.visitors ?? []).map((v) => ({ person: personView(world, v.accountId), mode: v.mode })),
    broadcasting: a.broadcasting,
    handUp: g?.hands.has(accountId) ?? false,
    presentRequestedAt: isoOrNull(g?.presentRequestedAt),
    presentedAt: isoOrNull(g?.presentedAt),
    presentingGroupId: a.presentingGroupId,
    serverNow: iso(now),
    micLocked: g?.micLocked ?? false,
    micVersion: g?.micVersion ?? 0,
    chatLastSeq: g ? groupChatLastSeq(session, g.id) : 0,
    roomKind: room.kind,
    roomGroupId: room.groupId,
    method: a.method,
    durationMinutes: a.durationMinutes,
    questions: task?.questions ?? [],
    submitRequired: a.submitRequired,
    allowReturn: a.allowReturn,
    attachments: attachmentsOf(g, task),
    nextTask: a.nextTask,
    entered: place.entered,
    inviteKind: g ? place.inviteKind : null,
    invitedAt: g ? isoOrNull(place.invitedAt) : null,
    atMainSince: isoOrNull(place.atMainSince),
    chooseCap: a.chooseCap,
    chooseGroups: a.method === 'CHOOSE' && a.status === 'RUNNING' && !g ? a.groups.map((x) => groupView(world, x, a.chooseCap)) : [],
    submittedAt: isoOrNull(g?.submittedAt),
    submittedBy: g?.submittedBy ? member(world, g.submittedBy) : null,
    submissionAssetId: g?.submissionAssetId ?? null,
    submissionUrl: null,
    tasks: (g?.tasks ?? []).map((t) => ({ no: t.no, text: t.text, questions: t.questions, attachments: attachmentsOf(g, t), assignedAt: iso(t.assignedAt) })),
    declinedAt: isoOrNull(place.declinedAt),
    groupChatBlocked: a.status === 'RUNNING' && !!g && !place.entered && (place.declinedAt !== null || place.atMainSince !== null),
  };
}

/** A task's attachments as the school answers them. */
function attachmentsOf(g: GroupRec | null, t: GroupTask | null) {
  return (t?.attachments ?? []).map((x) => ({ __typename: 'GroupAttachment', id: x.id, kind: x.kind, groupId: g?.id ?? null, assetId: null, materialId: null, pages: x.pageIds.map((_, i) => i + 1), title: x.title, pageIds: x.pageIds }));
}
