// The join page's road for one token: staff links refused, the web
// edition's one try of the application, the redeem, the short note when
// another account was replaced, then the device check. The screen hands in
// its effects, so the order is tested without a network.

import { CombinedGraphQLErrors } from '@apollo/client/errors';
import {
  joinFailureOf,
  joinRoleOfToken,
  joinTargetOf,
  type JoinDestination,
  type JoinRole,
  type JoinState,
  type JoinTarget,
} from '@moravine/classroom-kit/join/model';
import type { JoinTargetFieldsFragment } from '../api';
import type { JoinEntered } from '../app/join';
import { EmptyResultError, classifyError } from '../lib/errors';

/** How long the replaced account's name stays on screen before moving on. */
export const REPLACED_NOTE_MS = 1_800;

export interface RedeemAnswer {
  destination: JoinDestination;
  replacedFullName: string | null;
  sessionToken: string | null;
  target: JoinTargetFieldsFragment;
  viewer: { fullName: string };
}

export interface JoinPageDeps {
  /** The web edition may still try the application for this token. */
  appAllowed(): boolean;
  markAppTried(): void;
  /** The link's state without using it. */
  linkStatus(token: string): Promise<string>;
  /** Launches the application; `done` says whether it opened. */
  tryApp(token: string, role: JoinRole | null, done: (opened: boolean) => void): void;
  /** `ClassroomRedeemJoinLink` with the machine's device; null when it answered nothing. */
  redeem(token: string): Promise<RedeemAnswer | null>;
  /** The link's session replaces the machine's: token, link scope, stores. */
  signIn(token: string, entered: JoinEntered): Promise<void>;
  /** Records the lesson and opens its device check. */
  enter(entered: JoinEntered): void;
  wait(ms: number): Promise<void>;
}

export type Show = (state: JoinState) => void;

export function toJoinTarget(t: JoinTargetFieldsFragment): JoinTarget {
  return {
    role: t.role,
    title: t.title,
    subjectName: t.subjectName,
    className: t.className,
    schoolName: t.schoolName,
    channelName: t.channelName || null,
    startsAt: t.startsAt,
    endsAt: t.endsAt,
    opensAt: t.opensAt,
  };
}

function firstExtensions(e: unknown): Record<string, unknown> {
  if (CombinedGraphQLErrors.is(e)) return e.errors[0]?.extensions ?? {};
  return {};
}

/** A failed redeem as the panel shows it; LINK_INVALID never names a lesson. */
export function stateFromError(e: unknown): Extract<JoinState, { kind: 'failure' }> {
  const err = classifyError(e);
  const ext = firstExtensions(e);
  const failure = joinFailureOf(err.kind, ext.reason, err.kind === 'graphql' ? err.code : null);
  return {
    kind: 'failure',
    failure,
    target: failure === 'LINK_INVALID' ? null : joinTargetOf(ext.target),
    validFrom: typeof ext.validFrom === 'string' ? ext.validFrom : null,
  };
}

const INVALID: JoinState = { kind: 'failure', failure: 'LINK_INVALID', target: null, validFrom: null };

/** Redeems the token and moves on to the device check; every failure ends in its state. */
export async function redeemJoin(token: string, d: JoinPageDeps, show: Show, alive: () => boolean): Promise<void> {
  try {
    const answer = await d.redeem(token);
    if (!alive()) return;
    if (!answer) throw new EmptyResultError();
    // The student application only goes to the lobby; anything else stores nothing.
    if (answer.destination !== 'LOBBY') return show(INVALID);
    if (!answer.sessionToken) throw new EmptyResultError();
    const target = toJoinTarget(answer.target);
    const entered: JoinEntered = { sessionId: answer.target.sessionId, subjectId: answer.target.subjectId, target };
    await d.signIn(answer.sessionToken, entered);
    if (!alive()) return;
    show({
      kind: 'entering',
      role: target.role,
      target,
      viewer: answer.viewer.fullName,
      destination: answer.destination,
      replacedFullName: answer.replacedFullName,
    });
    if (answer.replacedFullName) {
      await d.wait(REPLACED_NOTE_MS);
      if (!alive()) return;
    }
    d.enter(entered);
  } catch (e) {
    if (alive()) show(stateFromError(e));
  }
}

/** The page's start for a token, once. */
export async function runJoinPage(token: string, d: JoinPageDeps, show: Show, alive: () => boolean): Promise<void> {
  const role = joinRoleOfToken(token);
  // Staff links belong to the staff application; they never reach the server here.
  if (role === 'TEACHER' || role === 'ASSISTANT') return show(INVALID);
  if (!d.appAllowed()) return redeemJoin(token, d, show, alive);
  d.markAppTried();
  let dead = false;
  try {
    dead = (await d.linkStatus(token)) !== 'OK';
  } catch {
    // An unknown state is no reason to skip the application.
  }
  if (!alive()) return;
  // A dead link gets its precise failure from the redeem.
  if (dead) return redeemJoin(token, d, show, alive);
  d.tryApp(token, role, (opened) => {
    if (!alive()) return;
    if (opened) show({ kind: 'appOpened', role });
    else void redeemJoin(token, d, show, alive);
  });
}
