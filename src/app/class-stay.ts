// One stay in a class per subject: its rejoin outlives the class screen (the
// "lost" page asks with it, and a come-back mounts a new screen on the same
// stay), so it lives here rather than in the screen. The screen that is up
// points the stay's hooks at itself; the stay ends when the page after the
// class lets the subject go, or the student leaves or is removed.

import type { Rejoin } from './after-leave';
import { useAfterClass } from './after-leave-store';
import type { StudentView } from './room-controller';

export interface StayHooks {
  /** The view last chosen; kept when the screen goes. */
  view(): StudentView | null;
  /** Back in the class with a new join. */
  joined(): void;
  /** Just before the rejoin shows a notice (`lost`, `ended`). */
  beforeNotice(kind: 'ended' | 'lost'): void;
}

export interface Stay {
  readonly rejoin: Rejoin;
  hooks: StayHooks;
}

const stays = new Map<string, Stay>();

const idle: StayHooks = { view: () => null, joined: () => undefined, beforeNotice: () => undefined };

/** The subject's stay, made once; a screen mounted again (a come-back) gets the same one. */
export function openStay(subjectId: string, make: (hooks: () => StayHooks) => Rejoin): Stay {
  const known = stays.get(subjectId);
  if (known) return known;
  const stay: Stay = { rejoin: null as unknown as Rejoin, hooks: idle };
  (stay as { rejoin: Rejoin }).rejoin = make(() => stay.hooks);
  stays.set(subjectId, stay);
  return stay;
}

export function stayOf(subjectId: string): Stay | undefined {
  return stays.get(subjectId);
}

export function endStay(subjectId: string): void {
  const stay = stays.get(subjectId);
  if (!stay) return;
  stays.delete(subjectId);
  stay.rejoin.stop();
}

// The page after the class let the subject go: the stay is over.
useAfterClass.subscribe((s, prev) => {
  for (const id of Object.keys(prev.bySubject)) if (!(id in s.bySubject)) endStay(id);
});
