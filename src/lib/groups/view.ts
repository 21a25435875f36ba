// The student's `myGroup` read as the kit's group view, field by field.

import type { AttachmentKind, GroupAttachment, MyGroupView } from '@moravine/classroom-kit/room/groups/types';
import type { StudentMyGroupFieldsFragment } from '../../generated/gql/graphql';

type Att = StudentMyGroupFieldsFragment['attachments'][number];

const attachmentOf = (a: Att): GroupAttachment => ({ id: a.id, kind: a.kind as AttachmentKind, title: a.title || null, pageIds: [...a.pageIds] });
const members = (ms: readonly { id: string; fullName: string }[]) => ms.map((m) => ({ id: m.id, fullName: m.fullName }));

export function myGroupViewOf(r: StudentMyGroupFieldsFragment | null | undefined): MyGroupView | null {
  if (!r) return null;
  return {
    activityId: r.activityId,
    version: r.version,
    status: r.status,
    group: r.group ? { id: r.group.id, idx: r.group.idx, name: r.group.name, members: members(r.group.members), leaderId: r.group.leaderId ?? null } : null,
    task: r.task ?? null,
    taskVersion: r.taskVersion ?? 0,
    attachPageId: r.attachPageId ?? null,
    attachTitle: r.attachTitle ?? null,
    boardId: r.boardId ?? null,
    endsAt: r.endsAt ?? null,
    returnAt: r.returnAt ?? null,
    visitors: (r.visitors ?? []).map((v) => ({ id: v.person.id, fullName: v.person.fullName, mode: v.mode })),
    broadcasting: r.broadcasting ?? false,
    handUp: r.handUp ?? false,
    presentRequestedAt: r.presentRequestedAt ?? null,
    presentedAt: r.presentedAt ?? null,
    presentingGroupId: r.presentingGroupId ?? null,
    serverNow: r.serverNow,
    micLocked: r.micLocked ?? false,
    micVersion: r.micVersion ?? 0,
    chatLastSeq: r.chatLastSeq ?? 0,
    roomKind: r.roomKind ?? null,
    roomGroupId: r.roomGroupId ?? null,
    method: r.method,
    durationMinutes: r.durationMinutes ?? null,
    questions: [...(r.questions ?? [])],
    submitRequired: r.submitRequired ?? false,
    allowReturn: r.allowReturn ?? false,
    attachments: (r.attachments ?? []).map(attachmentOf),
    nextTask: r.nextTask ?? null,
    entered: r.entered ?? null,
    inviteKind: r.inviteKind ?? null,
    invitedAt: r.invitedAt ?? null,
    atMainSince: r.atMainSince ?? null,
    chooseCap: r.chooseCap ?? null,
    chooseGroups: (r.chooseGroups ?? []).map((g) => ({ id: g.id, idx: g.idx, name: g.name, members: members(g.members), full: g.full })),
    submittedAt: r.submittedAt ?? null,
    submittedBy: r.submittedBy ? { id: r.submittedBy.id, fullName: r.submittedBy.fullName } : null,
    submissionAssetId: r.submissionAssetId ?? null,
    submissionUrl: r.submissionUrl ?? null,
    tasks: (r.tasks ?? []).map((t) => ({ no: t.no, text: t.text ?? '', questions: [...t.questions], attachments: t.attachments.map(attachmentOf), assignedAt: t.assignedAt ?? null })),
    declinedAt: r.declinedAt ?? null,
    groupChatBlocked: r.groupChatBlocked ?? false,
  };
}
