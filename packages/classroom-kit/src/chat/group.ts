// The chat of the student's breakout group: its session info and lock.
import type { ChatSessionInfo } from './types';

export interface GroupChatOf {
  /** The group's last chat seq. */
  chatLastSeq: number;
  muted: boolean;
  sessionEnded: boolean;
}

/** The class switch does not apply to group messages; no private messages inside a group. */
export function groupChatSession(g: GroupChatOf): ChatSessionInfo {
  return { chatEnabled: true, directScope: 'NONE', directEnabled: false, chatVersion: 0, chatSeq: g.chatLastSeq, muted: g.muted, ended: g.sessionEnded };
}

/** The group composer's lock, first match. */
export function groupComposerLockKey(s: { groupEnded: boolean; sessionEnded: boolean; muted: boolean }): string | null {
  if (s.groupEnded) return 'groupsChatEnded';
  if (s.sessionEnded) return 'chatEnded';
  if (s.muted) return 'chatMutedHs';
  return null;
}
