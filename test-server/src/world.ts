// The server's whole in-memory model, built from a seed fixture: schools,
// accounts with their passwords, devices and tokens, subjects, lessons and
// class sessions, boards, and what a class does while it runs (lobby
// entries, stays in the room, raised hands, join links, uploads, focus
// reports). A reset builds it again from the same seed.

import { randomBytes } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { SubjectFamily } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { Clock } from './clock';
import { newBoard, type BoardSpec, type BoardState } from './collab/board-state';
import type { Material } from './storage/materials';
import type { ObjectStats } from './storage/objects';

/** PARENT: a parent's account; it belongs to no class. */
export type Role = 'STUDENT' | 'TEACHER' | 'ASSISTANT' | 'PARENT';
export type Gender = 'FEMALE' | 'MALE';
export type Platform = 'ANDROID' | 'IPADOS' | 'MACOS' | 'WEB' | 'WINDOWS';

export interface School {
  id: string;
  code: string;
  name: string;
  logoUrl?: string | null;
  /** A logo file under fixtures/logos, served by this server (wins over `logoUrl`). */
  logoFile?: string;
  /** Web addresses that name the school (without port). */
  hosts?: string[];
  /** Devices an account may be signed in on at once. */
  maxDevices?: number;
  /** Students must pass the microphone and camera check to enter. */
  requireWorkingDevices?: boolean;
  /** The media server a room token is for. */
  mediaUrl?: string;
}

export interface Account {
  id: string;
  schoolId: string;
  role: Role;
  username: string;
  displayName: string;
  givenName: string;
  /** The password that signs in; the slip's while `mustChangePassword`. */
  password?: string;
  mustChangePassword?: boolean;
  locked?: boolean;
  gender?: Gender | null;
  /** School staff who do not teach (an adult without classes). */
  staff?: boolean;
}

export interface TokenRecord {
  token: string;
  accountId: string;
  deviceKey: string | null;
  revoked: boolean;
  /** A `SignedOutReason` the server still tells the device. */
  revokedReason?: string | null;
  revokedAt?: number;
  /** A join link's session: the token is good for that lesson only. */
  scopeSessionId?: string | null;
}

export interface Subject {
  id: string;
  schoolId: string;
  name: string;
  className: string;
  family: SubjectFamily;
  teacherIds: string[];
  studentIds: string[];
  slug: string;
  language: 'VI' | 'EN';
  grade: number | null;
}

export interface Lesson {
  id: string;
  subjectId: string;
  title: string;
  startsAt: number;
  endsAt: number;
  /** Made by an integration channel: its name and its own session id. */
  channel?: { name: string | null; sessionId: string } | null;
}

export type SessionStatus = 'SCHEDULED' | 'LIVE' | 'ENDED';
export type EndedReason = 'TEACHER' | 'AUTO' | 'NEXT_SESSION';

export interface Removal {
  removalId: string;
  removedAt: number;
  readmitted: boolean;
  /** When the teacher let the student back in: the rejoin pass counts from here. */
  readmittedAt?: number;
}

export interface HandRaise {
  accountId: string;
  raisedAt: number;
  /** Raise order; positions are ranks of it. */
  order: number;
  pin: { boardId: string; pageId: string; x: number; y: number } | null;
}

export interface SpeakTurn {
  id: string;
  accountId: string;
  status: 'INVITING' | 'SPEAKING' | 'FAILED' | 'ENDED';
  failReason: 'MIC_BLOCKED' | 'NETWORK' | 'NO_MIC' | null;
  invitedAt: number;
  auto: boolean;
}

export interface ClassSession {
  id: string;
  lessonId: string;
  subjectId: string;
  status: SessionStatus;
  classBoardId: string;
  endedAt: number | null;
  endedReason: EndedReason | null;
  roomLocked: boolean;
  /** Students enter without waiting to be admitted. */
  autoAdmit: boolean;
  focusOn: boolean;
  captureBlock: boolean;
  watermark?: { mode: string; text: string } | null;
  micPolicy: 'OPEN' | 'LOCKED';
  micPolicyVersion: number;
  /** The school lets students see each other's cameras. */
  peerCamsAllowed: boolean;
  spotlight: Spotlight | null;
  reactionsOff: boolean;
  removed: Map<string, Removal>;
  hands: Map<string, HandRaise>;
  handOrder: number;
  activeTurn: SpeakTurn | null;
  lastReactionAt: Map<string, number>;
}

/** The student shown in the middle of the class; `frame` in ten-thousandths of the 16:9 board frame. */
export interface Spotlight {
  accountId: string;
  since: number;
  frame: { x: number; y: number; w: number } | null;
}

/** A device an account signed in on, known by the key its application keeps. */
export interface Device {
  /** UUIDv7: ordered by creation. */
  id: string;
  accountId: string;
  key: string;
  label: string;
  platform: Platform;
  createdAt: number;
  lastSeenAt: number | null;
  signedIn: boolean;
}

/** A sign-in waiting for a first password or for another device to be signed out. */
export interface LoginTicket {
  ticket: string;
  kind: 'PASSWORD' | 'DEVICE';
  accountId: string;
  deviceKey: string | null;
  device: { label: string; platform: Platform } | null;
  expiresAt: number;
  used: boolean;
  /** New passwords refused on it so far. */
  tries: number;
}

export type LobbyReason = 'FIRST' | 'LEFT_FOCUS' | 'OTHER_DEVICE' | 'REJOIN';
export type LobbyStatus = 'ADMITTED' | 'EXPIRED' | 'LEFT' | 'USED' | 'WAITING';

export interface LobbyEntry {
  id: string;
  sessionId: string;
  accountId: string;
  deviceKey: string | null;
  /** The sign-in that asked: only it hears of the admission. */
  token: string | null;
  deviceLabel: string;
  reason: LobbyReason;
  status: LobbyStatus;
  requestedAt: number;
  admittedAt: number | null;
  leftAt: number | null;
}

/** One stay of an account in a class session's room. */
export interface Participant {
  sessionId: string;
  accountId: string;
  deviceKey: string | null;
  token: string | null;
  deviceLabel: string;
  joinedAt: number;
  leftAt: number | null;
  leftReason: 'DROPPED' | 'ENDED' | 'KICKED' | 'LEFT' | null;
  rejoinToken: string;
  view: 'BOARD' | 'STAGE' | 'WORKSPACE' | null;
  capabilities: string[];
  viaLobby: boolean;
  mic: { kind: string; version: number; reason: string | null; at: number } | null;
}

export interface RoomTokenRecord {
  token: string;
  accountId: string;
  room: string;
  issuedAt: number;
  expiresAt: number;
}

export interface JoinLink {
  token: string;
  accountId: string;
  sessionId: string;
  validFrom: number;
  validUntil: number;
  cancelled: boolean;
  /** Device keys (or "" for none) that redeemed it. */
  redeemedBy: Set<string>;
}

export interface Asset {
  id: string;
  /** '' for the school's own files (a test put them), which every signed-in account may see. */
  boardId: string;
  accountId: string;
  mime: string;
  bytes: number;
  purpose: 'IMAGE' | 'SNAPSHOT';
  requestId: string | null;
  createdAt: number;
  completedAt: number | null;
  /** The bytes as they arrived at the upload address; null until they did. */
  data: Buffer | null;
}

export interface MathTemplate {
  id: string;
  accountId: string;
  name: string;
  shortcut: string | null;
  latex: string;
}

export interface FocusReport {
  at: number;
  accountId: string;
  sessionId: string;
  state: string | null;
  event: string | null;
  reason: string | null;
  occurredAt: string | null;
}

export interface Seed {
  schools: School[];
  accounts: Account[];
  tokens: { token: string; accountId: string; deviceKey?: string | null; scopeSessionId?: string | null }[];
  subjects: (Omit<Subject, 'family' | 'slug' | 'language' | 'grade'> & {
    family: string;
    slug?: string;
    language?: 'VI' | 'EN';
    grade?: number | null;
  })[];
  lessons: {
    id: string;
    subjectId: string;
    title: string;
    startsInMin: number;
    durationMin: number;
    /** A clock time on the school day of the reset (`HH:MM`, plus `dayOffset` days): wins over `startsInMin`. */
    schoolTime?: string;
    dayOffset?: number;
    /** Moved earlier, if need be, so that it still starts on the school day of the reset. */
    sameSchoolDay?: boolean;
    channel?: { name?: string | null; sessionId: string };
  }[];
  sessions: {
    id: string;
    lessonId: string;
    status: SessionStatus;
    classBoardId: string;
    /** Ended sessions: when, relative to the reset. */
    endedInMin?: number;
    endedReason?: EndedReason;
    roomLocked?: boolean;
    autoAdmit?: boolean;
    focusOn?: boolean;
    captureBlock?: boolean;
    micPolicy?: 'OPEN' | 'LOCKED';
    peerCamsAllowed?: boolean;
    /** Students removed from the class by the teacher. */
    removed?: string[];
  }[];
  boards: (BoardSpec & { title?: string })[];
  devices?: (Pick<Device, 'accountId' | 'key' | 'label' | 'platform'> & {
    createdInMin: number;
    lastSeenInMin?: number | null;
    signedIn?: boolean;
  })[];
  lobby?: (Pick<LobbyEntry, 'id' | 'sessionId' | 'accountId' | 'deviceLabel'> & {
    deviceKey?: string | null;
    reason?: LobbyReason;
    requestedInMin: number;
  })[];
  joinLinks?: { token: string; accountId: string; sessionId: string; validFromInMin: number; validUntilInMin: number; cancelled?: boolean }[];
  /** Work pages handed out by the teacher. */
  assignments?: { boardId: string; pageId: string; broadcastId: string; title?: string; dueInMin?: number }[];
}

/** Characters a token may hold: those legal in a WebSocket subprotocol name (RFC 7230 tchar). */
const TOKEN_RE = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/;

export function isTokenText(t: string): boolean {
  return TOKEN_RE.test(t);
}

export const DEFAULT_SEED_PATH = fileURLToPath(new URL('../fixtures/demo-school.json', import.meta.url));

export function loadSeed(path: string = DEFAULT_SEED_PATH): Seed {
  return JSON.parse(readFileSync(path, 'utf8')) as Seed;
}

function familyOf(name: string): SubjectFamily {
  const v = (SubjectFamily as unknown as Record<string, number>)[name];
  return typeof v === 'number' ? (v as SubjectFamily) : SubjectFamily.UNSPECIFIED;
}

/** Lobby, staying and admission time limits of the school. */
export const ADMISSION_HOLD_MS = 2 * 60_000;
export const TICKET_MS = 5 * 60_000;
export const ROOM_TOKEN_MS = 10 * 60_000;
export const DEFAULT_MAX_DEVICES = 3;

/** The school day and clock are Vietnam's: UTC+7 all year. */
export const SCHOOL_OFFSET_MS = 7 * 3_600_000;
const DAY_MS = 24 * 3_600_000;

/** The instant the school day of `ms` began. */
export function schoolDayStart(ms: number): number {
  return Math.floor((ms + SCHOOL_OFFSET_MS) / DAY_MS) * DAY_MS - SCHOOL_OFFSET_MS;
}

/** When a seed lesson starts, laid out from `now`. */
export function lessonStart(l: Seed['lessons'][number], now: number): number {
  if (l.schoolTime !== undefined) {
    const m = /^(\d\d):(\d\d)$/.exec(l.schoolTime);
    if (!m) throw new Error(`lesson ${l.id}: schoolTime must be HH:MM`);
    return schoolDayStart(now) + (l.dayOffset ?? 0) * DAY_MS + (Number(m[1]) * 60 + Number(m[2])) * 60_000;
  }
  const start = now + l.startsInMin * 60_000;
  if (!l.sameSchoolDay || start < now) return start;
  // Near the end of the day the lesson moves up so that it is still today's,
  // ending before midnight when there is room, else starting in a minute
  // (or at the last instant of the day).
  const midnight = schoolDayStart(now) + DAY_MS;
  const latest = midnight - (l.durationMin + 5) * 60_000;
  return Math.max(Math.min(start, latest), Math.min(now + 60_000, midnight - 1));
}

/** A UUIDv7 for the time: its first 48 bits are the milliseconds since the epoch. */
export function uuidv7(ms: number): string {
  const b = randomBytes(16);
  let t = BigInt(Math.max(0, Math.floor(ms)));
  for (let i = 5; i >= 0; i--) {
    b[i] = Number(t & 0xffn);
    t >>= 8n;
  }
  b[6] = (b[6]! & 0x0f) | 0x70;
  b[8] = (b[8]! & 0x3f) | 0x80;
  const h = b.toString('hex');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

/** Random text that is safe in ids, URLs and subprotocol names. */
export function randomId(bytes = 12): string {
  return randomBytes(bytes).toString('base64url');
}

export class World {
  readonly schools = new Map<string, School>();
  readonly accounts = new Map<string, Account>();
  readonly tokens = new Map<string, TokenRecord>();
  readonly subjects = new Map<string, Subject>();
  readonly lessons = new Map<string, Lesson>();
  readonly sessions = new Map<string, ClassSession>();
  readonly boards = new Map<string, BoardState>();
  /** Board titles the seed gives (material tabs). */
  readonly boardTitles = new Map<string, string>();
  /** When a board was closed, for its `closedAt`. */
  readonly boardClosedAt = new Map<string, number>();
  readonly devices = new Map<string, Device>();
  readonly tickets = new Map<string, LoginTicket>();
  readonly lobby = new Map<string, LobbyEntry>();
  /** Stays in the room, oldest first. */
  readonly participants: Participant[] = [];
  readonly roomTokens = new Map<string, RoomTokenRecord>();
  readonly joinLinks = new Map<string, JoinLink>();
  readonly assets = new Map<string, Asset>();
  readonly focusReports: FocusReport[] = [];
  readonly mathTemplates = new Map<string, MathTemplate>();
  /** Material behind a stage tab, by the tab's board id. */
  readonly materials = new Map<string, Material>();
  /** Reads and uploads per object of the store. */
  readonly objectStats = new Map<string, ObjectStats>();
  /** Failed sign-ins per school and user name: [times]. */
  readonly loginFailures = new Map<string, number[]>();
  /** Sign-in requests per device key: [times]. */
  readonly signInBursts = new Map<string, number[]>();
  /** How long a password-change or device-limit ticket lasts; tests shorten or lengthen it. */
  ticketMs = TICKET_MS;

  /**
   * `seedTokens`: take the fixture's fixed tokens (test mode only; otherwise
   * every token comes from a sign-in and is random). `from`: the time the
   * seed's times are laid out from, the clock's now when not given; a reset
   * to a time passes it, since a running clock has moved on by the time the
   * world is made.
   */
  constructor(
    readonly clock: Clock,
    seed: Seed,
    seedTokens = true,
    from?: number,
  ) {
    const now = from ?? clock.now();
    const at = (min: number) => now + min * 60_000;
    for (const s of seed.schools) this.schools.set(s.id, { ...s });
    for (const a of seed.accounts) this.accounts.set(a.id, { ...a });
    for (const t of seedTokens ? seed.tokens : []) {
      if (!isTokenText(t.token)) throw new Error(`seed token of ${t.accountId} holds characters a subprotocol cannot carry`);
      if (!this.accounts.has(t.accountId)) throw new Error(`seed token for unknown account ${t.accountId}`);
      this.tokens.set(t.token, {
        token: t.token,
        accountId: t.accountId,
        deviceKey: t.deviceKey ?? null,
        revoked: false,
        scopeSessionId: t.scopeSessionId ?? null,
      });
    }
    for (const s of seed.subjects) {
      this.subjects.set(s.id, { ...s, family: familyOf(s.family), slug: s.slug ?? s.id, language: s.language ?? 'VI', grade: s.grade ?? null });
    }
    for (const l of seed.lessons) {
      const startsAt = lessonStart(l, now);
      const channel = l.channel ? { name: l.channel.name ?? null, sessionId: l.channel.sessionId } : null;
      this.lessons.set(l.id, { id: l.id, subjectId: l.subjectId, title: l.title, startsAt, endsAt: startsAt + l.durationMin * 60_000, channel });
    }
    for (const s of seed.sessions) {
      const lesson = this.lessons.get(s.lessonId);
      if (!lesson) throw new Error(`session ${s.id} of unknown lesson ${s.lessonId}`);
      const ended = s.status === 'ENDED';
      this.sessions.set(s.id, {
        id: s.id,
        lessonId: s.lessonId,
        subjectId: lesson.subjectId,
        status: s.status,
        classBoardId: s.classBoardId,
        endedAt: ended ? (s.endedInMin !== undefined ? at(s.endedInMin) : lesson.endsAt) : null,
        endedReason: ended ? (s.endedReason ?? 'TEACHER') : null,
        roomLocked: s.roomLocked ?? false,
        autoAdmit: s.autoAdmit ?? false,
        focusOn: s.focusOn ?? false,
        captureBlock: s.captureBlock ?? false,
        micPolicy: s.micPolicy ?? 'OPEN',
        micPolicyVersion: 1,
        peerCamsAllowed: s.peerCamsAllowed ?? true,
        spotlight: null,
        reactionsOff: false,
        removed: new Map((s.removed ?? []).map((id, i) => [id, { removalId: `rm-${s.id}-${i + 1}`, removedAt: now, readmitted: false }])),
        hands: new Map(),
        handOrder: 0,
        activeTurn: null,
        lastReactionAt: new Map(),
      });
    }
    for (const b of seed.boards) {
      this.boards.set(b.id, newBoard(b));
      if (b.title) this.boardTitles.set(b.id, b.title);
    }
    // A lesson that is over has its boards closed.
    for (const b of this.boards.values()) {
      const s = this.sessions.get(b.sessionId);
      if (s?.status === 'ENDED') {
        b.closed = true;
        this.boardClosedAt.set(b.id, s.endedAt ?? now);
      }
    }
    for (const a of seed.assignments ?? []) {
      const page = this.boards.get(a.boardId)?.pages.get(a.pageId);
      if (!page) throw new Error(`assignment on unknown page ${a.boardId}/${a.pageId}`);
      page.assigned = true;
      page.broadcastId = a.broadcastId;
      page.title = a.title ?? page.title;
      page.dueAtMs = a.dueInMin !== undefined ? at(a.dueInMin) : 0;
    }
    for (const d of seed.devices ?? []) {
      if (!this.accounts.has(d.accountId)) throw new Error(`seed device of unknown account ${d.accountId}`);
      const createdAt = at(d.createdInMin);
      const id = uuidv7(createdAt);
      this.devices.set(id, {
        id,
        accountId: d.accountId,
        key: d.key,
        label: d.label,
        platform: d.platform,
        createdAt,
        lastSeenAt: d.lastSeenInMin === undefined || d.lastSeenInMin === null ? null : at(d.lastSeenInMin),
        signedIn: d.signedIn ?? true,
      });
    }
    for (const e of seed.lobby ?? []) {
      if (!this.sessions.has(e.sessionId)) throw new Error(`lobby entry ${e.id} of unknown session ${e.sessionId}`);
      this.lobby.set(e.id, {
        id: e.id,
        sessionId: e.sessionId,
        accountId: e.accountId,
        deviceKey: e.deviceKey ?? null,
        token: null,
        deviceLabel: e.deviceLabel,
        reason: e.reason ?? 'FIRST',
        status: 'WAITING',
        requestedAt: at(e.requestedInMin),
        admittedAt: null,
        leftAt: null,
      });
    }
    for (const l of seed.joinLinks ?? []) {
      if (!this.sessions.has(l.sessionId)) throw new Error(`join link of unknown session ${l.sessionId}`);
      this.joinLinks.set(l.token, {
        token: l.token,
        accountId: l.accountId,
        sessionId: l.sessionId,
        validFrom: at(l.validFromInMin),
        validUntil: at(l.validUntilInMin),
        cancelled: l.cancelled ?? false,
        redeemedBy: new Set(),
      });
    }
  }

  /** The live token's record and account; null for unknown or revoked tokens. */
  authenticate(token: string | null | undefined): { record: TokenRecord; account: Account } | null {
    if (!token) return null;
    const record = this.tokens.get(token);
    if (!record || record.revoked) return null;
    const account = this.accounts.get(record.accountId);
    return account ? { record, account } : null;
  }

  issueToken(accountId: string, deviceKey: string | null = null, scopeSessionId: string | null = null): string {
    if (!this.accounts.has(accountId)) throw new Error(`unknown account ${accountId}`);
    // base64url: every character is legal in a subprotocol name.
    const token = randomBytes(24).toString('base64url');
    this.tokens.set(token, { token, accountId, deviceKey, revoked: false, scopeSessionId });
    return token;
  }

  /**
   * Marks a token revoked with the reason the device is told. Connections
   * using it are the hubs' business.
   */
  revoke(token: string, reason: string | null = null): TokenRecord | undefined {
    const record = this.tokens.get(token);
    if (!record) return undefined;
    if (!record.revoked) {
      record.revoked = true;
      record.revokedAt = this.clock.now();
    }
    if (reason) record.revokedReason = reason;
    return record;
  }

  subjectOfSession(sessionId: string): Subject | undefined {
    const s = this.sessions.get(sessionId);
    return s ? this.subjects.get(s.subjectId) : undefined;
  }

  /** Teachers and assistants of a session. */
  staffOf(sessionId: string): Set<string> {
    return new Set(this.subjectOfSession(sessionId)?.teacherIds ?? []);
  }

  studentsOf(sessionId: string): Set<string> {
    return new Set(this.subjectOfSession(sessionId)?.studentIds ?? []);
  }

  schoolOf(account: Account): School | undefined {
    return this.schools.get(account.schoolId);
  }

  /** The account's stay in the room now, if any. */
  inRoom(sessionId: string, accountId: string): Participant | undefined {
    return this.participants.find((p) => p.sessionId === sessionId && p.accountId === accountId && p.leftAt === null);
  }

  /** The account's last stay, present or past. */
  lastStay(sessionId: string, accountId: string): Participant | undefined {
    for (let i = this.participants.length - 1; i >= 0; i--) {
      const p = this.participants[i]!;
      if (p.sessionId === sessionId && p.accountId === accountId) return p;
    }
    return undefined;
  }

  /** Lobby entries of a session, oldest first; admissions not used in time have expired. */
  lobbyOf(sessionId: string): LobbyEntry[] {
    const now = this.clock.now();
    const out: LobbyEntry[] = [];
    for (const e of this.lobby.values()) {
      if (e.sessionId !== sessionId) continue;
      if (e.status === 'ADMITTED' && e.admittedAt !== null && now - e.admittedAt > ADMISSION_HOLD_MS) e.status = 'EXPIRED';
      out.push(e);
    }
    return out.sort((a, b) => a.requestedAt - b.requestedAt);
  }
}
