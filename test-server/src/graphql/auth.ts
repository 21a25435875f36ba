// Sign-in: school lookup, password, first own password, the device limit,
// signing out, the viewer, and join links that sign in for one lesson.

import type { Account, Device, JoinLink, LoginTicket, Platform, World } from '../world';
import { DEFAULT_MAX_DEVICES, randomId, uuidv7 } from '../world';
import { iso, revokeSession, schoolByHost, viewerOf, type Args, type Ports, type Root } from './common';
import { refusal, type GqlContext } from './endpoint';
import { passwordErrors } from './password-rules';
import { lessonOfSession, OPEN_BEFORE_MS, deviceView, viewerView, schoolView, accountKindOf } from './views';

/** Failed attempts within the window after which sign-in answers RATE_LIMITED. */
export const LOGIN_FAILS_MAX = 5;
const LOGIN_FAIL_WINDOW_MS = 10 * 60_000;
/** How long the server still tells a device why it was signed out. */
const SIGNED_OUT_KEPT_MS = 10 * 60_000;
const DEVICE_LABEL_MAX = 60;
const JOIN_TOKEN_RE = /^[\w-]{16,128}$/;
/** Refused redeems one device may make within the window before it answers RATE_LIMITED. */
export const JOIN_FAILS_MAX = 5;
const JOIN_FAIL_WINDOW_MS = 10 * 60_000;

/** Wrong new passwords one ticket takes before it answers RATE_LIMITED. */
export const NEW_PASSWORD_TRIES_MAX = 10;
/** Sign-in requests one device key may send a minute before they are refused outright. */
export const SIGN_IN_BURST_MAX = 30;
const SIGN_IN_BURST_WINDOW_MS = 60_000;

const CREDENTIALS_TEXT = 'Mã trường, tên đăng nhập hoặc mật khẩu chưa đúng.';
const RATE_TEXT = 'Đã thử quá nhiều lần. Chờ ít phút rồi thử lại.';

interface DeviceInput {
  label: string;
  platform: Platform;
}

function answer(status: string, more: Record<string, unknown> = {}) {
  return {
    status,
    message: null,
    sessionToken: null,
    passwordChangeTicket: null,
    pendingAccount: null,
    viewer: null,
    deviceLimit: null,
    fieldErrors: [],
    ...more,
  };
}

function deviceInputOf(v: unknown): DeviceInput | null {
  if (typeof v !== 'object' || v === null) return null;
  const d = v as DeviceInput;
  if (d.label.length > DEVICE_LABEL_MAX) throw refusal('BAD_REQUEST', `Tên máy dài quá ${DEVICE_LABEL_MAX} ký tự`);
  return { label: d.label.trim(), platform: d.platform };
}

function newTicket(world: World, now: number, t: Omit<LoginTicket, 'ticket' | 'expiresAt' | 'used' | 'tries'>): LoginTicket {
  const ticket: LoginTicket = { ...t, ticket: `tk-${randomId(18)}`, expiresAt: now + world.ticketMs, used: false, tries: 0 };
  world.tickets.set(ticket.ticket, ticket);
  return ticket;
}

/** A ticket given to a class sign-in is good only on the device it was given to. */
function liveTicket(ctx: GqlContext, id: string, kind: LoginTicket['kind']): LoginTicket | null {
  const t = ctx.world.tickets.get(id);
  if (!t || t.kind !== kind || t.used || ctx.now >= t.expiresAt) return null;
  return t.deviceKey === null || t.deviceKey === ctx.deviceKey ? t : null;
}

function deviceOf(world: World, accountId: string, key: string): Device | undefined {
  for (const d of world.devices.values()) if (d.accountId === accountId && d.key === key) return d;
  return undefined;
}

/** The device record of a sign-in on this device key, made on first use. */
function ensureDevice(world: World, now: number, accountId: string, key: string, input: DeviceInput | null): Device {
  let d = deviceOf(world, accountId, key);
  if (!d) {
    d = { id: uuidv7(now), accountId, key, label: input?.label ?? 'Máy không tên', platform: input?.platform ?? 'WEB', createdAt: now, lastSeenAt: null, signedIn: false };
    world.devices.set(d.id, d);
  } else if (input) {
    d.label = input.label;
    d.platform = input.platform;
  }
  return d;
}

/** The last step of every sign-in road: a session on this device, unless too many devices hold one. */
function openSession(ctx: GqlContext, account: Account, classroom: boolean, key: string | null, input: DeviceInput | null) {
  const { world, now } = ctx;
  if (!classroom || key === null) {
    return answer('OK', { sessionToken: world.issueToken(account.id, key), viewer: viewerView(world, account, ctx.baseUrl) });
  }
  const device = ensureDevice(world, now, account.id, key, input);
  const others = [...world.devices.values()]
    .filter((d) => d.accountId === account.id && d.signedIn && d.id !== device.id)
    .sort((a, b) => (a.id < b.id ? -1 : 1));
  const max = world.schoolOf(account)?.maxDevices ?? DEFAULT_MAX_DEVICES;
  if (others.length >= max) {
    const t = newTicket(world, now, { kind: 'DEVICE', accountId: account.id, deviceKey: key, device: input });
    return answer('DEVICE_LIMIT_REACHED', {
      deviceLimit: { ticket: t.ticket, maxDevices: max, current: deviceView(device, true), others: others.map((d) => deviceView(d, false)) },
    });
  }
  device.signedIn = true;
  device.lastSeenAt = now;
  return answer('OK', { sessionToken: world.issueToken(account.id, key), viewer: viewerView(world, account, ctx.baseUrl) });
}

/**
 * A device key sending sign-ins faster than a person types is refused as a
 * whole, whichever accounts it tries (the per-account count answers a status).
 */
function checkSignInBurst(ctx: GqlContext): void {
  if (!ctx.deviceKey) return;
  const { world, now } = ctx;
  const kept = (world.signInBursts.get(ctx.deviceKey) ?? []).filter((t) => now - t < SIGN_IN_BURST_WINDOW_MS);
  kept.push(now);
  world.signInBursts.set(ctx.deviceKey, kept);
  if (kept.length > SIGN_IN_BURST_MAX) throw refusal('RATE_LIMITED', RATE_TEXT);
}

function failedRecently(world: World, key: string, now: number): number[] {
  const kept = (world.loginFailures.get(key) ?? []).filter((t) => now - t < LOGIN_FAIL_WINDOW_MS);
  world.loginFailures.set(key, kept);
  return kept;
}

export type LinkState = 'CANCELLED' | 'ENDED' | 'INVALID' | 'LOCKED' | 'NOT_YET_VALID' | 'OK';

/** Checked in this order. */
function linkState(world: World, link: JoinLink | undefined, now: number): LinkState {
  if (!link) return 'INVALID';
  if (link.cancelled) return 'CANCELLED';
  const session = world.sessions.get(link.sessionId);
  if (session?.status === 'ENDED' || now > link.validUntil) return 'ENDED';
  const account = world.accounts.get(link.accountId);
  if (!session || !account) return 'INVALID';
  if (account.locked) return 'LOCKED';
  if (now < link.validFrom) return 'NOT_YET_VALID';
  return 'OK';
}

function linkRole(a: Account): string {
  return a.role === 'STUDENT' ? 'STUDENT' : a.role;
}

function linkTarget(world: World, link: JoinLink) {
  const session = world.sessions.get(link.sessionId)!;
  const subject = world.subjects.get(session.subjectId)!;
  const lesson = lessonOfSession(world, session);
  const account = world.accounts.get(link.accountId)!;
  return {
    sessionId: session.id,
    subjectId: subject.id,
    role: linkRole(account),
    title: lesson.title,
    subjectName: subject.name,
    className: subject.className,
    schoolName: world.schools.get(subject.schoolId)?.name ?? '',
    // The partner whose channel made the lesson, when one did.
    channelName: lesson.channel?.name ?? null,
    startsAt: iso(lesson.startsAt),
    endsAt: iso(lesson.endsAt),
    opensAt: iso(lesson.startsAt - OPEN_BEFORE_MS),
    validFrom: iso(link.validFrom),
    validUntil: iso(link.validUntil),
  };
}

/** Students wait in the lobby; staff prepare the board before the lesson, then open the class. */
function destinationOf(world: World, account: Account, link: JoinLink, now: number): 'LOBBY' | 'PREP' | 'CLASS' {
  if (account.role === 'STUDENT') return 'LOBBY';
  const session = world.sessions.get(link.sessionId)!;
  return now < lessonOfSession(world, session).startsAt ? 'PREP' : 'CLASS';
}

const LINK_REFUSAL: Record<Exclude<LinkState, 'OK'>, { code: string; reason: string; message: string }> = {
  INVALID: { code: 'NOT_FOUND', reason: 'LINK_INVALID', message: 'Liên kết không đúng hoặc đã hết hạn' },
  CANCELLED: { code: 'FORBIDDEN', reason: 'LINK_REVOKED', message: 'Buổi học đã bị huỷ' },
  ENDED: { code: 'FORBIDDEN', reason: 'LINK_EXPIRED', message: 'Buổi học đã kết thúc' },
  LOCKED: { code: 'FORBIDDEN', reason: 'ACCOUNT_LOCKED', message: 'Tài khoản đang tạm khoá' },
  NOT_YET_VALID: { code: 'FORBIDDEN', reason: 'LINK_NOT_YET_VALID', message: 'Liên kết chưa tới giờ dùng' },
};

export function authRoot(ports: Ports): Root {
  return {
    me(_args, ctx) {
      if (!ctx.auth) return null;
      viewerOf(ctx);
      return viewerView(ctx.world, ctx.auth.account, ctx.baseUrl, ctx.auth.record);
    },

    signedOutReason(_args, ctx) {
      const { world, now } = ctx;
      const own = ctx.token ? world.tokens.get(ctx.token) : undefined;
      if (own && !own.revoked) return null;
      const recent = [...world.tokens.values()].filter(
        (t) => t.revoked && t.revokedReason && now - (t.revokedAt ?? 0) < SIGNED_OUT_KEPT_MS && (t === own || (ctx.deviceKey !== null && t.deviceKey === ctx.deviceKey)),
      );
      recent.sort((a, b) => (b.revokedAt ?? 0) - (a.revokedAt ?? 0));
      return recent[0]?.revokedReason ?? null;
    },

    schoolByCode({ code }, ctx) {
      const c = String(code).trim().toLowerCase();
      for (const s of ctx.world.schools.values()) if (s.code === c) return schoolView(s, ctx.baseUrl);
      return null;
    },

    schoolByHost(_args, ctx) {
      const s = schoolByHost(ctx.world, ctx.host);
      return s ? schoolView(s, ctx.baseUrl) : null;
    },

    login({ input }, ctx) {
      const { world, now } = ctx;
      const i = input as { username: string; password: string; schoolCode?: string | null; surface?: string | null; client?: string | null; device?: unknown };
      const surface = i.surface ?? 'CONSOLE';
      const client = i.client ?? 'WEB';
      const classroom = surface === 'CLASSROOM';
      const device = deviceInputOf(i.device);
      if (classroom && !device) throw refusal('BAD_REQUEST', 'Đăng nhập vào lớp cần thông tin máy (device)');
      if (classroom && !ctx.deviceKey) throw refusal('BAD_REQUEST', 'Đăng nhập vào lớp cần khoá máy (X-Moravine-Device)');
      checkSignInBurst(ctx);
      const code = i.schoolCode?.trim().toLowerCase();
      const school = code ? [...world.schools.values()].find((s) => s.code === code) : schoolByHost(world, ctx.host);
      const username = i.username.trim().toLowerCase();
      const failKey = `${school?.id ?? code ?? '?'}:${username}`;
      if (failedRecently(world, failKey, now).length >= LOGIN_FAILS_MAX) {
        return answer('RATE_LIMITED', { message: RATE_TEXT });
      }
      const account = school && [...world.accounts.values()].find((a) => a.schoolId === school.id && a.username === username);
      // A locked account gets the same answer as a wrong password.
      if (!account || account.locked || account.password === undefined || account.password !== i.password) {
        world.loginFailures.get(failKey)!.push(now);
        return answer('INVALID_CREDENTIALS', { message: CREDENTIALS_TEXT });
      }
      world.loginFailures.delete(failKey);
      const kind = accountKindOf(account);
      const student = kind === 'STUDENT';
      if (surface === 'CONSOLE' && student) return answer('NOT_CONSOLE_ACCOUNT');
      // A parent may sign in to the application: the home screen tells them their view is still to come.
      if (classroom && client === 'APP' && !student && kind !== 'PARENT') return answer('APP_STUDENTS_ONLY');
      if (classroom && client === 'WEB' && student) return answer('STUDENT_USE_APP');
      if (account.mustChangePassword) {
        const t = newTicket(world, now, { kind: 'PASSWORD', accountId: account.id, deviceKey: classroom ? ctx.deviceKey : null, device });
        return answer('PASSWORD_CHANGE_REQUIRED', {
          passwordChangeTicket: t.ticket,
          pendingAccount: { fullName: account.displayName, givenName: account.givenName, kind },
        });
      }
      return openSession(ctx, account, classroom, classroom ? ctx.deviceKey : null, device);
    },

    completeFirstPasswordChange({ input }, ctx) {
      const { world } = ctx;
      const i = input as { ticket: string; newPassword: string };
      checkSignInBurst(ctx);
      const t = liveTicket(ctx, i.ticket, 'PASSWORD');
      const account = t && world.accounts.get(t.accountId);
      if (!t || !account) return answer('TICKET_EXPIRED');
      if (t.tries >= NEW_PASSWORD_TRIES_MAX) return answer('RATE_LIMITED', { message: RATE_TEXT });
      const fieldErrors = passwordErrors(accountKindOf(account), account.displayName, account.password ?? '', i.newPassword);
      if (fieldErrors.length > 0) {
        t.tries += 1;
        return answer('INVALID_NEW_PASSWORD', { message: fieldErrors[0]!.message, fieldErrors });
      }
      t.used = true;
      account.password = i.newPassword;
      account.mustChangePassword = false;
      return openSession(ctx, account, t.deviceKey !== null, t.deviceKey, t.device);
    },

    resolveDeviceLimit({ ticket, signOutDeviceId }, ctx) {
      const { world } = ctx;
      checkSignInBurst(ctx);
      const t = liveTicket(ctx, String(ticket), 'DEVICE');
      const account = t && world.accounts.get(t.accountId);
      if (!t || !account || t.deviceKey === null) return answer('TICKET_EXPIRED');
      const target = world.devices.get(String(signOutDeviceId));
      if (!target || target.accountId !== account.id || target.key === t.deviceKey) {
        throw refusal('NOT_FOUND', 'Không có máy này trong danh sách');
      }
      t.used = true;
      target.signedIn = false;
      for (const r of [...world.tokens.values()]) {
        if (r.accountId === account.id && r.deviceKey === target.key && !r.revoked) revokeSession(ports, world, r.token, 'USER_CHOICE');
      }
      // Another device may have got in meanwhile: then a new list and ticket.
      return openSession(ctx, account, true, t.deviceKey, t.device);
    },

    logout(_args, ctx) {
      const viewer = viewerOf(ctx);
      const record = ctx.auth!.record;
      if (record.deviceKey) {
        const d = deviceOf(ctx.world, viewer.id, record.deviceKey);
        if (d) d.signedIn = false;
      }
      revokeSession(ports, ctx.world, record.token, 'LOGOUT');
      return true;
    },

    joinLinkStatus({ token }, ctx) {
      const link = JOIN_TOKEN_RE.test(String(token)) ? ctx.world.joinLinks.get(String(token)) : undefined;
      const state = linkState(ctx.world, link, ctx.now);
      return { state, validFrom: state === 'NOT_YET_VALID' ? iso(link!.validFrom) : null };
    },

    redeemJoinLink(args: Args, ctx: GqlContext) {
      const { world, now } = ctx;
      const token = String(args.token);
      // Guessing tokens costs: each device gets a few refusals, then waits.
      const failKey = `join:${ctx.deviceKey ?? ''}`;
      const fails = (world.loginFailures.get(failKey) ?? []).filter((t) => now - t < JOIN_FAIL_WINDOW_MS);
      world.loginFailures.set(failKey, fails);
      if (fails.length >= JOIN_FAILS_MAX) throw refusal('RATE_LIMITED', RATE_TEXT, { reason: 'RATE_LIMITED' });
      const link = JOIN_TOKEN_RE.test(token) ? world.joinLinks.get(token) : undefined;
      const state = linkState(world, link, now);
      if (state !== 'OK') {
        fails.push(now);
        const r = LINK_REFUSAL[state];
        throw refusal(r.code, r.message, {
          reason: r.reason,
          ...(state !== 'INVALID' ? { target: linkTarget(world, link!) } : {}),
          ...(state === 'NOT_YET_VALID' ? { validFrom: iso(link!.validFrom) } : {}),
        });
      }
      const account = world.accounts.get(link!.accountId)!;
      const device = deviceInputOf(args.device);
      // The machine's earlier sign-in is replaced.
      let replacedFullName: string | null = null;
      if (ctx.auth) {
        const before = ctx.auth;
        const other = before.account.id !== account.id || (before.record.scopeSessionId ?? null) !== link!.sessionId;
        if (before.account.id !== account.id) replacedFullName = before.account.displayName;
        revokeSession(ports, world, before.record.token, other ? 'LINK_SWITCH' : null);
      }
      if (ctx.deviceKey) {
        const d = ensureDevice(world, now, account.id, ctx.deviceKey, device);
        d.signedIn = true;
        d.lastSeenAt = now;
      }
      const reused = link!.redeemedBy.size > 0;
      link!.redeemedBy.add(ctx.deviceKey ?? '');
      const sessionToken = world.issueToken(account.id, ctx.deviceKey, link!.sessionId);
      return {
        destination: destinationOf(world, account, link!, now),
        reused,
        replacedFullName,
        sessionToken,
        target: linkTarget(world, link!),
        viewer: viewerView(world, account, ctx.baseUrl, { scopeSessionId: link!.sessionId }),
      };
    },
  };
}
