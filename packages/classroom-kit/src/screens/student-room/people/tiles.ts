// Who gets a tile on the stage and in which order, which tile is the big
// one, what the camera column holds, how each tile reads and which tiles
// receive video. Pure, so the same room gives the same tiles on every device.

import type { ParticipantView } from '../../../livekit/room-view';
import type { FallbackLevel } from '../../../logic/quality';
import { receivesVideo } from '../../../logic/quality';
import { givenName, nameParts, onBoardName, tailKey, tailWithMiddle } from '../../../logic/names';
import { callOf, genderOf, teacherTitle, type StaffGender } from '../../../logic/teacher-call';
import { onFirstUse } from '../../../logic/on-first-use';

/** One person's tile: who it is, how it is named, and the participant it shows. */
export interface Spec {
  /** Account id, the same as the media identity. */
  key: string;
  /** Absent while the person is not in the media room. */
  p?: ParticipantView;
  name: string;
  /** Text before the name ("Bạn ·", "Cô"). */
  prefix: string;
  teacher: boolean;
  mine: boolean;
  gender: StaffGender;
  /** How a teacher or assistant is called; replaces prefix and name. */
  call: string;
}

export interface PersonRef {
  id: string;
  fullName: string;
  gender?: unknown;
}

export interface TilesInput {
  language: string;
  local: ParticipantView | null;
  remotes: readonly ParticipantView[];
  viewer: { id: string; fullName: string };
  teacher?: PersonRef | null;
  assistant?: PersonRef | null;
  /** The room's texts. */
  t(key: string): string;
}

const collator = onFirstUse(() => new Intl.Collator('vi', { sensitivity: 'base' }));

/** Lead teacher, assistant, the student, then classmates by name (accents and case ignored). */
export function buildSpecs(i: TilesInput): Spec[] {
  const byId = new Map(i.remotes.map((r) => [r.identity, r]));
  const out: Spec[] = [];
  const staff = new Set<string>();
  if (i.teacher) {
    staff.add(i.teacher.id);
    const p = byId.get(i.teacher.id);
    if (p) {
      const gender = genderOf(i.teacher.gender);
      out.push({ key: i.teacher.id, p, name: i.teacher.fullName, prefix: teacherTitle(i.language, gender, 'MAIN_TEACHER'), teacher: true, mine: false, gender, call: callOf(i.language, i.teacher.fullName, gender, 'MAIN_TEACHER') });
    }
  }
  if (i.assistant) {
    staff.add(i.assistant.id);
    const p = byId.get(i.assistant.id);
    if (p) {
      const gender = genderOf(i.assistant.gender);
      out.push({ key: i.assistant.id, p, name: i.assistant.fullName, prefix: i.t('taFull'), teacher: false, mine: false, gender, call: callOf(i.language, i.assistant.fullName, gender, 'ASSISTANT') });
    }
  }
  out.push({ key: i.viewer.id, p: i.local ?? undefined, name: i.viewer.fullName, prefix: i.t('you'), teacher: false, mine: true, gender: null, call: '' });
  const others = i.remotes
    .filter((r) => !staff.has(r.identity) && r.identity !== i.viewer.id)
    .map((r): Spec => ({ key: r.identity, p: r, name: r.name || r.identity, prefix: '', teacher: false, mine: false, gender: null, call: '' }))
    .sort((a, b) => collator().compare(a.name, b.name) || (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
  return out.concat(others);
}

/** The lead teacher, or an assistant (a prefix on a tile that is not the student's). */
export const isStaff = (s: Spec): boolean => s.teacher || (!s.mine && s.prefix !== '');

export interface StageMain {
  main: Spec | null;
  /** The speaker or teacher displaced by a spotlight; heads the column. */
  lead: Spec | null;
  /** The student is the one in the spotlight. */
  spotSelf: boolean;
}

/** The big tile: a spotlighted classmate, else the speaker, else the lead teacher. A plain share keeps the big place. */
export function stageMainOf(people: readonly Spec[], speakerId: string | null, spotId: string | null, shareHolds = false): StageMain {
  const base = people.find((s) => s.key === speakerId) ?? people.find((s) => s.teacher) ?? null;
  const spot = spotId && !shareHolds ? (people.find((s) => s.key === spotId && !isStaff(s)) ?? null) : null;
  if (!spot) return { main: base, lead: null, spotSelf: false };
  // A spotlighted speaker leaves the lead place to the teacher.
  const lead = base && base.key !== spot.key ? base : (people.find((s) => s.teacher) ?? null);
  return { main: spot, lead, spotSelf: spot.mine };
}

export interface Column {
  wall: Spec[];
  /** Pinned at the bottom of the column. */
  staff: Spec[];
}

/** Everyone but the big tile and the lead, classmates only while shown (the student, staff and the spotlighted stay). */
export function columnOf(people: readonly Spec[], m: StageMain, classmatesShown: boolean, spotId: string | null): Column {
  const wall: Spec[] = [];
  const staff: Spec[] = [];
  for (const s of people) {
    if (s === m.main || s === m.lead) continue;
    const keep = classmatesShown || s.mine || isStaff(s) || s.key === spotId;
    if (!keep) continue;
    (isStaff(s) ? staff : wall).push(s);
  }
  return { wall, staff };
}

/** A tile's label: staff by their call on every size; others prefix + full name (big) or their call name (list). */
export function tileLabelOf(s: Spec, size: 'big' | 'list', dups: ReadonlySet<string>): string {
  if (isStaff(s) && s.call) return s.call;
  const name = size === 'big' ? s.name : dups.has(tailKey(nameParts(s.name).tail)) ? tailWithMiddle(s.name, dups) : givenName(s.name, true);
  return s.prefix ? `${s.prefix} ${name}` : name;
}

export type TileState = 'sending' | 'video' | 'initials' | 'audioOnly';

/** What a tile shows: own tile while connecting (or another without participant) is "sending"; video only when received. */
export function tileStateOf(s: Spec, connecting: boolean, receives: boolean): TileState {
  if (!s.p || (s.mine && connecting)) return 'sending';
  if (s.p.camOn && s.p.videoTrack && (s.mine || receives)) return 'video';
  if (!s.mine && s.p.camOn && !receives) return 'audioOnly';
  return 'initials';
}

export type TileFlag = 'onboard' | 'hand' | null;

/** The one flag in the tile's corner: the board cue before a raised hand. */
export function flagOf(key: string, onBoardId: string | null, hands: ReadonlySet<string>): TileFlag {
  if (key === onBoardId) return 'onboard';
  if (hands.has(key)) return 'hand';
  return null;
}

export const STARS_ROW_MAX = 3;
export const STARS_COUNT_MAX = 10;

/** Up to three stars drawn in a row; from four, "★ n" with n at most ten; none for zero. */
export function starsDrawingOf(n: number): { row: number } | { count: number } | null {
  const k = Math.max(0, Math.floor(n));
  if (k === 0) return null;
  return k <= STARS_ROW_MAX ? { row: k } : { count: Math.min(k, STARS_COUNT_MAX) };
}

/** The tile's view transition name. */
export function tileVt(key: string): string {
  return `bt-${key.replace(/[^A-Za-z0-9_-]/g, '_')}`;
}

export interface GateFacts {
  /** Identities whose tile is visible on the stage screen. */
  visible: ReadonlySet<string>;
  level: FallbackLevel;
  speakerId: string | null;
  localId: string;
  spotId: string | null;
}

/** Whether the stage screen receives this identity's camera. The spotlighted person always does. */
export function stageReceives(id: string, f: GateFacts): boolean {
  if (id === f.spotId) return true;
  return f.visible.has(id) && receivesVideo(f.level, id === f.speakerId, id === f.localId);
}

export interface SideStrip {
  /** The classmate at the board, by the name the note uses. */
  onBoardNote: string | null;
  tiles: Spec[];
  staff: Spec[];
  /** Staff at the top while classmates are hidden, pinned at the bottom while shown. */
  staffAt: 'top' | 'bottom';
  /** The student is at the board: the own tile carries the board ring and cue. */
  mineOnBoard: boolean;
}

/** The strip beside the board and the work: the classmate at the board first; null when there is nothing to draw. */
export function boardSideStripOf(people: readonly Spec[], classmatesShown: boolean, stageId: string | null, viewerId: string): SideStrip | null {
  const staff = people.filter(isStaff);
  const onBoard = stageId && stageId !== viewerId ? (people.find((s) => s.key === stageId && !isStaff(s)) ?? null) : null;
  const rest = people.filter((s) => !isStaff(s) && s !== onBoard && (classmatesShown || s.mine));
  const tiles = onBoard ? [onBoard, ...rest] : rest;
  if (tiles.length === 0 && staff.length === 0) return null;
  return {
    onBoardNote: onBoard ? onBoardName(onBoard.name, true) : null,
    tiles,
    staff,
    staffAt: classmatesShown ? 'bottom' : 'top',
    mineOnBoard: stageId !== null && stageId === viewerId,
  };
}
