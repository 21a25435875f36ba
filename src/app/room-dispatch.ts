// What each realtime notice does to a class in progress. A notice carries
// ids and versions only: nearly every row is a re-read, paced so that a
// whole class does not hit the server in the same millisecond. Rows whose
// screens come later reach a named handler of `RoomDispatchTarget`.

import { rtReadsOf, RT_SPREAD_MS } from '@moravine/classroom-kit/logic/rt-pacing';
import type { RtMessage } from '../lib/rt';

/** The six reactions a classmate may send. */
export const REACTIONS: readonly string[] = ['CLAP', 'HEART', 'SMILE', 'THINKING', 'THUMBS_UP', 'WOW'];

export type RoomRead = 'session' | 'board' | 'hands' | 'level' | 'activities';

export type SpeakEvent = { kind: 'invited'; turnId: string; from: string | null } | { kind: 'ended'; turnId: string };

export interface StarEvent {
  starId: string | null;
  reason: string;
  delta: number;
}

const GROUP_TYPES: ReadonlySet<string> = new Set([
  'groups.changed',
  'group.task.changed',
  'group.mic.changed',
  'group.visit.changed',
  'group.broadcast.changed',
  'group.broadcast.posted',
  'group.hands.changed',
  'group.present.changed',
  'group.invite',
  'group.submitted',
]);

const ACTIVITY_TYPES: ReadonlySet<string> = new Set([
  'activity.timer.changed',
  'activity.plan.changed',
  'activity.pick.changed',
  'class.reactions.changed',
  'activity.quiz.changed',
  'activity.star.visibility.changed',
]);

/** What the dispatch table acts through. */
export interface RoomDispatchTarget {
  readonly joined: boolean;
  readonly viewerId: string;
  /** Session ended notices of a join-link lesson end the link's sign-in instead. */
  endsLinkSession(reason: string | undefined): boolean;
  /** A class-wide re-read, spread over 0 to `RT_SPREAD_MS` (hands: after the debounce). */
  soon(read: RoomRead): void;
  /** A re-read within `ms`, merged with a pending one. */
  within(read: RoomRead, ms: number): void;
  /** A re-read now (the notice was aimed at this device). */
  now(read: RoomRead): void;
  ended(): void;
  switched(deviceLabel: string | undefined): void;
  removed(): void;
  sessionLost(reason: 'SESSION_ENDED'): void;
  micMuted(): void;
  speak(e: SpeakEvent): void;
  reaction(from: string, emoji: string): void;
  star(e: StarEvent): void;
  quickCheck(m: RtMessage): void;
  group(m: RtMessage): void;
  share(m: RtMessage): void;
  /** Class chat (`group_id` absent) or the open group's chat. */
  chat(m: RtMessage, to: 'class' | 'group' | 'both'): void;
  admitted(entryId: string): void;
}

const str = (v: unknown): string | undefined => (typeof v === 'string' && v !== '' ? v : undefined);

/** Acts on one message of the watched session; unknown or staff-only types are ignored. */
export function dispatchRoomMessage(m: RtMessage, t: RoomDispatchTarget): void {
  const f = m as unknown as Record<string, unknown>;
  if (GROUP_TYPES.has(m.type)) return t.group(m);
  if (ACTIVITY_TYPES.has(m.type)) return t.soon('activities');
  switch (m.type) {
    case 'activity.star.changed': {
      if (!t.joined) return;
      t.soon('activities');
      const reason = str(f.reason);
      if (f.student_id === t.viewerId && reason && typeof f.delta === 'number' && Number.isFinite(f.delta)) {
        t.star({ starId: str(f.star_id) ?? null, reason, delta: f.delta });
      }
      return;
    }
    case 'activity.quickcheck.changed':
      if (t.joined) t.quickCheck(m);
      return;
    case 'session.changed':
    case 'focus.changed':
    case 'stage.changed': {
      const r = rtReadsOf(f.parts);
      if (r.session) t.soon('session');
      if (r.board) t.soon('board');
      return;
    }
    case 'session.settings.changed':
      t.soon('session');
      t.soon('board');
      return;
    case 'hands.changed':
      return t.soon('hands');
    case 'speak.changed':
    case 'hand.pins.changed':
      return t.within('hands', RT_SPREAD_MS);
    case 'spotlight.changed':
    case 'mic.policy.changed':
    case 'host.changed':
    case 'chat.settings.changed':
      return t.soon('session');
    case 'mic.override.changed':
      return t.now('session');
    case 'participant.removed':
      return t.removed();
    case 'class.board_ui.changed':
      return t.soon('level');
    case 'mic.muted':
      return t.micMuted();
    case 'screenshare.changed':
      t.share(m);
      t.soon('session');
      return;
    case 'reaction': {
      const from = str(f.from_account_id);
      const emoji = str(f.emoji);
      if (from && emoji && REACTIONS.includes(emoji)) t.reaction(from, emoji);
      return;
    }
    case 'speak.invited': {
      const turnId = str(f.turn_id);
      if (turnId) t.speak({ kind: 'invited', turnId, from: str(f.from_account_id) ?? null });
      return;
    }
    case 'speak.ended': {
      const turnId = str(f.turn_id);
      if (turnId) t.speak({ kind: 'ended', turnId });
      return;
    }
    case 'session.ended': {
      const reason = str(f.reason);
      if (t.endsLinkSession(reason)) return t.sessionLost('SESSION_ENDED');
      t.ended();
      // For the end time on the notice page.
      t.now('session');
      return;
    }
    case 'device.superseded':
      return t.switched(str(f.device_label));
    case 'admitted': {
      const id = str(f.entry_id);
      if (id) t.admitted(id);
      return;
    }
    case 'chat.posted':
    case 'chat.message':
      return t.chat(m, str(f.group_id) ? 'group' : 'class');
    case 'chat.hidden':
    case 'chat.edited':
    case 'chat.recalled':
      return t.chat(m, 'both');
  }
}
