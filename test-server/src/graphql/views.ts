// The model as the schema's object types: plain objects whose fields the
// executor reads by name; costly or nested parts are functions so that they
// are only built when a document asks for them.

import { PageBackground, PlaybackState, SubjectFamily } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { canWrite, isStaff } from '../collab/access';
import { headSeq, livePages, type BoardKind, type BoardState, type ServerPage } from '../collab/board-state';
import type { Account, ClassSession, Device, Lesson, LobbyEntry, School, Subject, TokenRecord, World } from '../world';
import { classRoleOf, iso, isoOrNull, isStaffRole, type InClass } from './common';
import type { GqlContext } from './endpoint';
import { linkThumbUrl, materialView, pageBackgroundUrl, signedAssetUrl } from './object-views';
import { boardOpened, withOverrides } from './session-script';
import { activitiesView } from './activities';
import { chatSessionFields } from './chat';
import { shareFields } from './screen-share';
import { groupsSummaryOf } from './groups/summary';

/** Entry opens this long before the planned start. */
export const OPEN_BEFORE_MS = 15 * 60_000;
/** An open session closes by itself this long after its planned end. */
export const AUTO_CLOSE_AFTER_MS = 30 * 60_000;

/** Where this server serves a school's own logo file. */
export function logoPath(code: string): string {
  return `/edu/schools/${encodeURIComponent(code)}/logo`;
}

/** `baseUrl`: this server's origin as the client reached it, for a logo it serves. */
export function schoolView(s: School, baseUrl: string) {
  return { code: s.code, name: s.name, logoUrl: s.logoFile ? `${baseUrl}${logoPath(s.code)}` : (s.logoUrl ?? null) };
}

export type AccountKind = 'PARENT' | 'STAFF' | 'STUDENT' | 'TEACHER';

export function accountKindOf(a: Account): AccountKind {
  if (a.role === 'STUDENT' || a.role === 'PARENT') return a.role;
  return a.staff ? 'STAFF' : 'TEACHER';
}

export function viewerView(world: World, a: Account, baseUrl: string, record?: Pick<TokenRecord, 'scopeSessionId'> | null) {
  return {
    id: a.id,
    fullName: a.displayName,
    givenName: a.givenName,
    kind: accountKindOf(a),
    roles: [],
    school: schoolView(world.schoolOf(a) ?? { id: a.schoolId, code: a.schoolId, name: '' }, baseUrl),
    scopeSessionId: record?.scopeSessionId ?? null,
  };
}

/** A person as the room shows them; an id the server cannot look up gets empty names. */
export function personView(world: World, accountId: string) {
  const a = world.accounts.get(accountId);
  return {
    id: accountId,
    fullName: a?.displayName ?? '',
    givenName: a?.givenName ?? '',
    locked: a?.locked ?? false,
    gender: a?.gender ?? null,
  };
}

export function deviceView(d: Device, current: boolean) {
  return { id: d.id, label: d.label, platform: d.platform, lastSeenAt: isoOrNull(d.lastSeenAt), current };
}

export function lobbyEntryView(world: World, e: LobbyEntry) {
  return {
    id: e.id,
    account: personView(world, e.accountId),
    deviceLabel: e.deviceLabel,
    reason: e.reason,
    status: e.status,
    requestedAt: iso(e.requestedAt),
    leftAt: isoOrNull(e.leftAt),
  };
}

/** The subject's main teacher and assistant, by the accounts' roles. */
export function staffOfSubject(world: World, subject: Subject): { teacher: Account | null; assistant: Account | null } {
  const staff = subject.teacherIds.map((id) => world.accounts.get(id)).filter((a): a is Account => !!a);
  return { teacher: staff.find((a) => a.role === 'TEACHER') ?? null, assistant: staff.find((a) => a.role === 'ASSISTANT') ?? null };
}

export function lessonOfSession(world: World, s: ClassSession): Lesson {
  const lesson = world.lessons.get(s.lessonId);
  if (!lesson) throw new Error(`session ${s.id} without its lesson`);
  return lesson;
}

export function familyName(f: SubjectFamily): string | null {
  return f === SubjectFamily.UNSPECIFIED ? null : (SubjectFamily[f] ?? null);
}

function teacherPresent(world: World, s: ClassSession): boolean {
  return [...world.staffOf(s.id)].some((id) => world.inRoom(s.id, id));
}

export function roomLink(world: World, subject: Subject): string {
  const host = world.schools.get(subject.schoolId)?.hosts?.[0] ?? 'moravine.test';
  return `https://${host}/lop/${subject.slug}`;
}

/** `ClassSession` as one viewer sees it. */
export function sessionView(ctx: GqlContext, c: Pick<InClass, 'session' | 'subject' | 'viewer'>) {
  const { world } = ctx;
  const { session: s, subject, viewer } = c;
  const lesson = lessonOfSession(world, s);
  const { teacher, assistant } = staffOfSubject(world, subject);
  const students = world.studentsOf(s.id);
  const student = !isStaffRole(viewer.role);
  const inRoomStudents = [...students].filter((id) => world.inRoom(s.id, id)).length;
  const mainGone = teacher && !world.inRoom(s.id, teacher.id) ? world.lastStay(s.id, teacher.id) : undefined;
  const assistantIn = assistant ? !!world.inRoom(s.id, assistant.id) : false;
  const removal = s.removed.get(viewer.id);
  const turn = s.activeTurn;
  return withOverrides(s, {
    id: s.id,
    subjectId: subject.id,
    subjectName: subject.name,
    className: subject.className,
    language: subject.language,
    startsAt: iso(lesson.startsAt),
    endsAt: iso(lesson.endsAt),
    opensAt: iso(lesson.startsAt - OPEN_BEFORE_MS),
    autoCloseAt: iso(lesson.endsAt + AUTO_CLOSE_AFTER_MS),
    status: s.status === 'ENDED' ? 'ENDED' : 'OPEN',
    endedAt: isoOrNull(s.endedAt),
    endedReason: s.endedReason,
    teacher: teacher ? personView(world, teacher.id) : null,
    assistant: assistant ? personView(world, assistant.id) : null,
    teacherPresent: teacherPresent(world, s),
    inRoomStudents,
    waitingCount: world.lobbyOf(s.id).filter((e) => e.status === 'WAITING').length,
    studentTotal: students.size,
    role: classRoleOf(viewer),
    link: roomLink(world, subject),
    autoInvite: false,
    allowStudentAnnotate: false,
    activeTurn: turn
      ? { id: turn.id, account: personView(world, turn.accountId), status: turn.status, failReason: turn.failReason, invitedAt: iso(turn.invitedAt), auto: turn.auto }
      : null,
    focusOn: s.focusOn,
    captureBlock: s.captureBlock,
    peerCamsAllowed: s.peerCamsAllowed,
    watermark: s.watermark ?? null,
    micPolicy: s.micPolicy,
    micPolicyVersion: s.micPolicyVersion,
    roomLocked: s.roomLocked,
    // The assistant leads while the main teacher is away.
    controller: mainGone && assistantIn ? { role: 'ASSISTANT' } : null,
    hostLostAt: isoOrNull(mainGone?.leftAt),
    hostLeftOnPurpose: mainGone?.leftReason === 'LEFT',
    myMic: student ? (s.micPolicy === 'LOCKED' ? 'LOCKED' : 'FOLLOW_POLICY') : null,
    myRemoval: removal ? { removalId: removal.removalId, removedAt: iso(removal.removedAt), readmitted: removal.readmitted } : null,
    ...chatSessionFields(s, viewer.id, student),
    ...shareFields(world, s),
    ...groupsSummaryOf(world, s.id),
    spotlight: s.spotlight ? { accountId: s.spotlight.accountId, fullName: personView(world, s.spotlight.accountId).fullName, since: iso(s.spotlight.since), frame: s.spotlight.frame } : null,
    reactionsOff: s.reactionsOff,
    reactionsVersion: 1,
    // Stars and quiz runs as tests set them; no timer, pick or quick check runs here.
    activities: () => activitiesView(world, s, c.viewer.id, ctx.now),
    board: () => {
      const b = boardOpened(s) ? world.boards.get(s.classBoardId) : undefined;
      return b ? boardView(ctx, b, viewer) : null;
    },
  }, viewer.id);
}

const KIND_OF: Record<BoardKind, string> = { CLASS: 'BOARD', WORKSPACE: 'WORKSPACE', GROUP: 'GROUP', TAB: 'MATERIAL', SCREEN: 'SCREEN' };

function backgroundName(b: PageBackground): string {
  return b === PageBackground.UNSPECIFIED ? 'PLAIN' : (PageBackground[b] ?? 'PLAIN');
}

export const assetUrl = signedAssetUrl;

function pageView(ctx: GqlContext, b: BoardState, p: ServerPage) {
  return {
    id: p.id,
    idx: p.idx,
    clearedSeq: p.clearedSeq,
    deletedSeq: 0,
    thumbnailUrl: null,
    assigned: p.assigned,
    backgroundUrl: pageBackgroundUrl(ctx, b, p),
    title: p.title || null,
    background: backgroundName(p.background),
    broadcastId: p.broadcastId || null,
    dueAt: isoOrNull(p.dueAtMs),
    workDoneAt: isoOrNull(p.doneAtMs),
    workDoneLate: p.doneLate,
    sourceIdx: p.sourceIdx || null,
    shareId: p.shareId || null,
    link: p.link ? { boardId: p.link.boardId, pageId: p.link.pageId, sourceIdx: p.link.sourceIdx, thumbnailUrl: linkThumbUrl(ctx, p.link) } : null,
  };
}

function stageView(world: World, b: BoardState) {
  const st = b.stage;
  if (!st || !st.boardId) return null;
  const shown = world.boards.get(st.boardId);
  const kind = shown?.kind === 'TAB' ? 'MATERIAL' : shown?.kind === 'SCREEN' ? 'SCREEN' : 'BOARD';
  return { kind, boardId: st.boardId, shareId: st.shareId || null, sharerId: st.shareUid || null, changedBy: st.byUid || null };
}

export function tabsOf(world: World, b: BoardState): BoardState[] {
  return [...world.boards.values()].filter((t) => t.parentBoardId === b.id && (t.kind === 'TAB' || t.kind === 'SCREEN'));
}

export function tabView(ctx: GqlContext, parent: BoardState, t: BoardState, idx: number) {
  const { world } = ctx;
  const playback = parent.playbacks.get(t.id) ?? t.playbacks.get(t.id);
  return {
    boardId: t.id,
    kind: KIND_OF[t.kind],
    tabIdx: idx + 1,
    title: world.boardTitles.get(t.id) ?? world.materials.get(t.id)?.fileName ?? '',
    sourcePageCount: livePages(t).length,
    hidden: t.hidden,
    removed: t.removed,
    headSeq: headSeq(t),
    currentPageId: t.currentPageId || null,
    material: materialView(ctx, t.id),
    playback: playback
      ? { state: playback.state === PlaybackState.PLAYING ? 'PLAYING' : 'PAUSED', positionMs: playback.positionMs, at: iso(playback.at), seq: playback.seq }
      : null,
  };
}

/** `Board` from the board-sync side's state, for one viewer. */
export function boardView(ctx: GqlContext, b: BoardState, viewer: Account) {
  const { world } = ctx;
  const family = b.options.mathFamily !== SubjectFamily.UNSPECIFIED ? b.options.mathFamily : (world.subjectOfSession(b.sessionId)?.family ?? SubjectFamily.UNSPECIFIED);
  const closedAt = b.closed ? (world.boardClosedAt.get(b.id) ?? world.sessions.get(b.sessionId)?.endedAt ?? ctx.now) : null;
  return {
    id: b.id,
    sessionId: b.sessionId,
    pages: () => livePages(b).map((p) => pageView(ctx, b, p)),
    serverNow: iso(ctx.now),
    currentPageId: b.currentPageId || null,
    writers: [...b.perm.writers],
    writersAuto: b.perm.writersAuto,
    stageAccountId: b.perm.stageUid || null,
    permissionVersion: b.perm.version,
    followTeacher: b.viewLocked,
    showAuthors: b.options.showAuthors,
    spotlightSound: b.options.spotlightSound,
    readAloud: b.options.readAloud,
    mathFamily: familyName(family),
    headSeq: headSeq(b),
    closedAt: isoOrNull(closedAt),
    canWrite: canWrite(b, viewer.id, isStaff(world, b, viewer)),
    visible: !b.hidden,
    kind: KIND_OF[b.kind],
    ownerId: b.ownerUid || null,
    title: world.boardTitles.get(b.id) ?? null,
    stage: stageView(world, b),
    groupId: b.groupId || null,
    groupEnded: b.groupEnded,
    tabs: () => tabsOf(world, b).map((t, i) => tabView(ctx, b, t, i)),
  };
}
