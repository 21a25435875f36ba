// The teacher's changes to who may write on a board. Each gives the complete
// new writer set (older servers replace theirs with it); ticking or
// unticking one student also gives the delta, which the server applies to
// its own current set, so that two teachers ticking at once both count.

import type { PermDelta } from './ops';
import type { Perm } from './types';

/** What `ops.setPermission` sends. */
export interface PermEdit {
  writers: string[];
  auto: boolean;
  delta?: PermDelta;
}

/** Tick state of the "everyone" box over the students of the class. */
export type AllState = 'all' | 'some' | 'none';

// The wire list may repeat a uid; an edit sends each once, in first order.
const unique = (uids: Iterable<string>): string[] => [...new Set(uids)].filter((u) => u !== '');

/**
 * Ticks or unticks one student; `on` defaults to the opposite of now. The
 * delta is given even when the set already agrees: the server's set may not.
 */
export function toggleWriter(perm: Perm, uid: string, on: boolean = !perm.writers.includes(uid)): PermEdit {
  const writers = unique(perm.writers);
  if (uid === '') return { writers, auto: perm.auto };
  if (on) {
    if (!writers.includes(uid)) writers.push(uid);
    return { writers, auto: perm.auto, delta: { add: [uid] } };
  }
  return { writers: writers.filter((u) => u !== uid), auto: perm.auto, delta: { remove: [uid] } };
}

/** Every student of the class, and those who join later. */
export function permitAll(students: Iterable<string>): PermEdit {
  return { writers: unique(students), auto: true };
}

/** Nobody but the teachers. */
export function permitNone(): PermEdit {
  return { writers: [], auto: false };
}

/** Exactly these students; later arrivals may not write. */
export function permitOnly(uids: Iterable<string>): PermEdit {
  return { writers: unique(uids), auto: false };
}

/**
 * "all" when every student of the class may write, "none" when none may,
 * else "some". With no students known it follows `auto`.
 */
export function allState(perm: Perm, students: Iterable<string>): AllState {
  const writers = new Set(perm.writers);
  let total = 0;
  let writing = 0;
  for (const uid of new Set(students)) {
    if (uid === '') continue;
    total += 1;
    if (writers.has(uid)) writing += 1;
  }
  if (total === 0) return perm.auto ? 'all' : 'none';
  return writing === total ? 'all' : writing === 0 ? 'none' : 'some';
}
