// What every area of the GraphQL side shares: the hubs it reaches, who is
// asking (and the refusals when nobody valid is), class membership, times
// in the school's zone and the shape of a resolver.

import type { GraphQLError } from 'graphql';
import type { BoardState } from '../collab/board-state';
import type { CollabHub } from '../collab/hub';
import type { RtHub } from '../rt/hub';
import { SCHOOL_OFFSET_MS, type Account, type ClassSession, type Role, type School, type Subject, type World } from '../world';
import { refusal, type GqlContext } from './endpoint';

export type Args = Record<string, unknown>;
export type Resolver = (args: Args, ctx: GqlContext) => unknown;
export type Root = Record<string, Resolver>;

/** What the resolvers need of the board-sync hub. */
export type CollabPort = Pick<CollabHub, 'revokeToken' | 'closeBoard' | 'permChanged' | 'commit' | 'removeTab'>;

export interface Ports {
  rt: RtHub;
  /** Absent when the server was built without it: board connections then learn nothing. */
  collab: CollabPort | null;
}

/**
 * Ends a sign-in: the token stops working, the device is told why, and its
 * realtime and board connections close 4401.
 */
export function revokeSession(ports: Ports, world: World, token: string, reason: string | null): void {
  world.revoke(token, reason);
  ports.rt.revoke(token, reason ?? undefined);
  ports.collab?.revokeToken(token);
}


export const iso = (ms: number): string => new Date(ms).toISOString();
export const isoOrNull = (ms: number | null | undefined): string | null => (ms ? iso(ms) : null);
/** YYYY-MM-DD of the school day the instant falls on. */
export const schoolDate = (ms: number): string => new Date(ms + SCHOOL_OFFSET_MS).toISOString().slice(0, 10);
/** HH:MM on the school clock. */
export const schoolClock = (ms: number): string => new Date(ms + SCHOOL_OFFSET_MS).toISOString().slice(11, 16);

function unauthenticated(ctx: GqlContext): GraphQLError {
  if (!ctx.token) return refusal('UNAUTHENTICATED', 'Chưa đăng nhập');
  const record = ctx.world.tokens.get(ctx.token);
  if (record?.revoked) {
    return refusal('UNAUTHENTICATED', 'Phiên đăng nhập đã bị thu hồi', {
      reason: 'SESSION_REVOKED',
      ...(record.revokedReason ? { revokedReason: record.revokedReason } : {}),
    });
  }
  return refusal('UNAUTHENTICATED', 'Phiên đăng nhập đã hết hạn', { reason: 'SESSION_EXPIRED' });
}

/** The school a web address names, if any. */
export function schoolByHost(world: World, host: string | null): School | undefined {
  if (!host) return undefined;
  for (const s of world.schools.values()) if (s.hosts?.includes(host)) return s;
  return undefined;
}

/** The signed-in account, or the refusal that sends the device back to sign-in. */
export function viewerOf(ctx: GqlContext): Account {
  if (!ctx.auth) throw unauthenticated(ctx);
  const named = schoolByHost(ctx.world, ctx.host);
  if (named && named.id !== ctx.auth.account.schoolId) {
    throw refusal('WRONG_SCHOOL_HOST', 'Phiên đăng nhập thuộc trường khác');
  }
  return ctx.auth.account;
}

/** Teachers and assistants; a parent is neither staff nor student of any class. */
export function isStaffRole(role: Role): boolean {
  return role === 'TEACHER' || role === 'ASSISTANT';
}

export type ClassRole = 'STUDENT' | 'MAIN_TEACHER' | 'ASSISTANT';

export function classRoleOf(account: Account): ClassRole {
  return account.role === 'STUDENT' ? 'STUDENT' : account.role === 'TEACHER' ? 'MAIN_TEACHER' : 'ASSISTANT';
}

export function memberOf(subject: Subject, account: Account): boolean {
  return isStaffRole(account.role) ? subject.teacherIds.includes(account.id) : subject.studentIds.includes(account.id);
}

/** A join link's token only opens its own lesson. */
export function checkScope(ctx: GqlContext, sessionId: string | null): void {
  const scope = ctx.auth?.record.scopeSessionId;
  if (scope && scope !== sessionId) {
    throw refusal('FORBIDDEN', 'Liên kết chỉ dùng cho một buổi học', { reason: 'SCOPE_SESSION_MISMATCH' });
  }
}

export function forbiddenRoom(): GraphQLError {
  return refusal('FORBIDDEN', 'Bạn không thuộc lớp này', { reason: 'ROOM_FORBIDDEN' });
}

export interface InClass {
  viewer: Account;
  session: ClassSession;
  subject: Subject;
  staff: boolean;
}

/** The session and the viewer's place in it; refused for anyone outside the class. */
export function inClass(ctx: GqlContext, sessionId: unknown): InClass {
  const viewer = viewerOf(ctx);
  const id = String(sessionId);
  const session = ctx.world.sessions.get(id);
  const subject = session && ctx.world.subjects.get(session.subjectId);
  if (!session || !subject) throw refusal('NOT_FOUND', 'Không có buổi học này');
  checkScope(ctx, id);
  if (!memberOf(subject, viewer)) throw forbiddenRoom();
  return { viewer, session, subject, staff: isStaffRole(viewer.role) };
}

export function staffOnly(ctx: GqlContext, sessionId: unknown): InClass {
  const c = inClass(ctx, sessionId);
  if (!c.staff) throw refusal('FORBIDDEN', 'Chỉ giáo viên của lớp');
  return c;
}

export function studentOnly(c: InClass): void {
  if (c.staff) throw refusal('FORBIDDEN', 'Chỉ học sinh của lớp');
}

export function boardOf(world: World, id: unknown): BoardState {
  const board = world.boards.get(String(id));
  if (!board) throw refusal('NOT_FOUND', 'Không có bảng này');
  return board;
}

export function str(v: unknown): string | null {
  return typeof v === 'string' ? v : null;
}
