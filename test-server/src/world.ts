// The server's whole in-memory model: schools, accounts, tokens, subjects,
// lessons, class sessions and boards, built from a seed fixture. A reset
// builds it again from the same seed.

import { randomBytes } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { SubjectFamily } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { Clock } from './clock';
import { newBoard, type BoardSpec, type BoardState } from './collab/board-state';

export type Role = 'STUDENT' | 'TEACHER' | 'ASSISTANT';

export interface School {
  id: string;
  code: string;
  name: string;
}

export interface Account {
  id: string;
  schoolId: string;
  role: Role;
  username: string;
  displayName: string;
  givenName: string;
}

export interface TokenRecord {
  token: string;
  accountId: string;
  deviceKey: string | null;
  revoked: boolean;
}

export interface Subject {
  id: string;
  schoolId: string;
  name: string;
  className: string;
  family: SubjectFamily;
  teacherIds: string[];
  studentIds: string[];
}

export interface Lesson {
  id: string;
  subjectId: string;
  title: string;
  startsAt: number;
  endsAt: number;
}

export type SessionStatus = 'SCHEDULED' | 'LIVE' | 'ENDED';

export interface ClassSession {
  id: string;
  lessonId: string;
  subjectId: string;
  status: SessionStatus;
  classBoardId: string;
}

export interface Seed {
  schools: School[];
  accounts: Account[];
  tokens: { token: string; accountId: string; deviceKey?: string | null }[];
  subjects: (Omit<Subject, 'family'> & { family: string })[];
  lessons: { id: string; subjectId: string; title: string; startsInMin: number; durationMin: number }[];
  sessions: { id: string; lessonId: string; status: SessionStatus; classBoardId: string }[];
  boards: BoardSpec[];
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

export class World {
  readonly schools = new Map<string, School>();
  readonly accounts = new Map<string, Account>();
  readonly tokens = new Map<string, TokenRecord>();
  readonly subjects = new Map<string, Subject>();
  readonly lessons = new Map<string, Lesson>();
  readonly sessions = new Map<string, ClassSession>();
  readonly boards = new Map<string, BoardState>();

  /**
   * `seedTokens`: take the fixture's fixed tokens (test mode only; otherwise
   * every token comes from a sign-in and is random).
   */
  constructor(
    readonly clock: Clock,
    seed: Seed,
    seedTokens = true,
  ) {
    const now = clock.now();
    for (const s of seed.schools) this.schools.set(s.id, { ...s });
    for (const a of seed.accounts) this.accounts.set(a.id, { ...a });
    for (const t of seedTokens ? seed.tokens : []) {
      if (!isTokenText(t.token)) throw new Error(`seed token of ${t.accountId} holds characters a subprotocol cannot carry`);
      if (!this.accounts.has(t.accountId)) throw new Error(`seed token for unknown account ${t.accountId}`);
      this.tokens.set(t.token, { token: t.token, accountId: t.accountId, deviceKey: t.deviceKey ?? null, revoked: false });
    }
    for (const s of seed.subjects) this.subjects.set(s.id, { ...s, family: familyOf(s.family) });
    for (const l of seed.lessons) {
      const startsAt = now + l.startsInMin * 60_000;
      this.lessons.set(l.id, { id: l.id, subjectId: l.subjectId, title: l.title, startsAt, endsAt: startsAt + l.durationMin * 60_000 });
    }
    for (const s of seed.sessions) {
      const lesson = this.lessons.get(s.lessonId);
      if (!lesson) throw new Error(`session ${s.id} of unknown lesson ${s.lessonId}`);
      this.sessions.set(s.id, { ...s, subjectId: lesson.subjectId });
    }
    for (const b of seed.boards) this.boards.set(b.id, newBoard(b));
  }

  /** The live token's record and account; null for unknown or revoked tokens. */
  authenticate(token: string | null | undefined): { record: TokenRecord; account: Account } | null {
    if (!token) return null;
    const record = this.tokens.get(token);
    if (!record || record.revoked) return null;
    const account = this.accounts.get(record.accountId);
    return account ? { record, account } : null;
  }

  issueToken(accountId: string, deviceKey: string | null = null): string {
    if (!this.accounts.has(accountId)) throw new Error(`unknown account ${accountId}`);
    // base64url: every character is legal in a subprotocol name.
    const token = randomBytes(24).toString('base64url');
    this.tokens.set(token, { token, accountId, deviceKey, revoked: false });
    return token;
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
}
