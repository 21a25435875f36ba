// Teacher actions on groups for tests: POST /__test/room/<session>/groups
// with `op` (start, move, call-back, end, reopen, task, mic, visit,
// broadcast, note, present, joins), GET for what the school holds.

import { HttpError, optNum, optStr, optStrList, str } from '../../http-util';
import type { RtHub } from '../../rt/hub';
import type { ClassSession, World } from '../../world';
import {
  callBack, endGroups, GroupRefusal, moveStudent, postNote, reopenGroups, scriptJoins, setBroadcast, setMic, setPresenting, setTask, setVisitors,
  startGroups, type GroupPorts,
} from './ops';
import { activityOf, placeOf, type GroupMethod, type JoinOverride } from './state';

const METHODS: readonly string[] = ['AUTO', 'MANUAL', 'CHOOSE', 'PRESET', 'PREVIOUS'];

export function groupsState(world: World, s: ClassSession) {
  const a = activityOf(world, s.id);
  if (!a) return null;
  return {
    id: a.id, status: a.status, version: a.version, method: a.method, returnAt: a.returnAt, presentingGroupId: a.presentingGroupId,
    groups: a.groups.map((g) => ({
      id: g.id, name: g.name, members: g.members, taskVersion: g.taskVersion, micLocked: g.micLocked, micVersion: g.micVersion,
      submittedAt: g.submittedAt, submissionAssetId: g.submissionAssetId, hands: [...g.hands], presentRequestedAt: g.presentRequestedAt,
    })),
    places: Object.fromEntries([...a.places.keys()].map((k) => [k, { ...placeOf(a, k) }])),
    // Media tokens issued for the session's group rooms.
    groupTokens: [...world.roomTokens.values()].filter((t) => t.room.startsWith(`${s.id}.group.`)).map((t) => ({ token: t.token, room: t.room, accountId: t.accountId })),
  };
}

function joinAnswers(v: unknown): JoinOverride[] {
  if (!Array.isArray(v)) throw new HttpError(400, 'answers must be a list');
  return v.map((x) => {
    if (x === 'fail') return 'fail';
    if (x === 'MAIN') return { room: 'MAIN', groupId: null };
    if (x && typeof x === 'object' && typeof (x as { groupId?: unknown }).groupId === 'string') return { room: 'GROUP', groupId: (x as { groupId: string }).groupId };
    throw new HttpError(400, 'an answer is "fail", "MAIN" or {groupId}');
  });
}

export function handleGroupsControl(c: { world: World; rt: RtHub; now: number }, s: ClassSession, method: string, body: Record<string, unknown>): unknown {
  if (method === 'GET') return groupsState(c.world, s);
  const p: GroupPorts = { world: c.world, rt: c.rt, now: c.now };
  try {
    switch (str(body.op, 'op')) {
      case 'start': {
        const m = optStr(body.method, 'method') ?? 'AUTO';
        if (!METHODS.includes(m)) throw new HttpError(400, `method must be one of ${METHODS.join(', ')}`);
        const groups = Array.isArray(body.groups)
          ? (body.groups as Record<string, unknown>[]).map((g) => ({ name: optStr(g.name, 'name'), members: optStrList(g.members, 'members') }))
          : undefined;
        const inRoom = [...c.world.studentsOf(s.id)].filter((id) => c.world.inRoom(s.id, id));
        startGroups(p, s.id, {
          method: m as GroupMethod,
          ...(groups ? { groups } : {}),
          count: optNum(body.count, 'count'),
          students: optStrList(body.students, 'students') ?? inRoom,
          durationMinutes: optNum(body.durationMinutes, 'durationMinutes'),
          allowReturn: body.allowReturn === undefined ? undefined : body.allowReturn === true,
          submitRequired: body.submitRequired === true,
          chooseCap: optNum(body.chooseCap, 'chooseCap'),
          entered: body.entered === true,
          invitedAgoS: optNum(body.invitedAgoS, 'invitedAgoS'),
          task: optStr(body.task, 'task'),
          boardOf: () => [...c.world.boards.values()].find((b) => b.sessionId === s.id && b.kind === 'GROUP')?.id ?? null,
        });
        break;
      }
      case 'move':
        moveStudent(p, s.id, str(body.accountId, 'accountId'), body.groupId === null ? null : str(body.groupId, 'groupId'), body.invite !== true);
        break;
      case 'call-back':
        callBack(p, s.id, body.inS === null ? null : (optNum(body.inS, 'inS') ?? 30));
        break;
      case 'end':
        endGroups(p, s.id);
        break;
      case 'reopen':
        reopenGroups(p, s.id, optNum(body.durationMinutes, 'durationMinutes'));
        break;
      case 'task':
        setTask(p, s.id, optStr(body.groupId, 'groupId') ?? null, str(body.text, 'text'), optStrList(body.questions, 'questions'), attachmentsIn(body.attachments));
        break;
      case 'mic':
        setMic(p, s.id, str(body.groupId, 'groupId'), body.locked === true);
        break;
      case 'visit':
        setVisitors(p, s.id, str(body.groupId, 'groupId'), Array.isArray(body.visitors) ? (body.visitors as { accountId: string; mode: 'OPEN' | 'SILENT' }[]) : []);
        break;
      case 'broadcast':
        setBroadcast(p, s.id, body.on === true);
        break;
      case 'note':
        return { id: postNote(p, s.id, str(body.body, 'body')) };
      case 'present':
        setPresenting(p, s.id, body.groupId === null || body.groupId === undefined ? null : str(body.groupId, 'groupId'));
        break;
      case 'joins':
        scriptJoins(c.world, s.id, str(body.accountId, 'accountId'), joinAnswers(body.answers));
        break;
      default:
        throw new HttpError(400, 'unknown op');
    }
  } catch (e) {
    if (e instanceof GroupRefusal) throw new HttpError(e.status, e.message, e.code, e.reason);
    throw e;
  }
  return groupsState(c.world, s);
}

const ATTACHMENT_KINDS = ['CURRENT_PAGE', 'MATERIAL', 'BLANK'] as const;

/** A task's attachments as a test sends them: `[{kind, title?, pageIds}]`. */
function attachmentsIn(v: unknown): { kind: (typeof ATTACHMENT_KINDS)[number]; title: string; pageIds: string[] }[] {
  if (v === undefined) return [];
  if (!Array.isArray(v)) throw new HttpError(400, 'attachments must be a list', 'BAD_REQUEST', 'BAD_ATTACHMENT');
  return (v as Record<string, unknown>[]).map((x) => {
    const kind = str(x.kind, 'kind');
    if (!(ATTACHMENT_KINDS as readonly string[]).includes(kind)) throw new HttpError(400, `kind must be one of ${ATTACHMENT_KINDS.join(', ')}`, 'BAD_REQUEST', 'BAD_ATTACHMENT');
    const pageIds = optStrList(x.pageIds, 'pageIds') ?? [];
    if (pageIds.length === 0) throw new HttpError(400, 'pageIds must name at least one page', 'BAD_REQUEST', 'BAD_ATTACHMENT');
    return { kind: kind as (typeof ATTACHMENT_KINDS)[number], title: optStr(x.title, 'title') ?? '', pageIds };
  });
}
