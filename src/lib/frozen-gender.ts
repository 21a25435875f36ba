// A teacher's gender as the room shows it is fixed for one stay: a change
// made by the school during a lesson shows from the next entry, so the
// wording of a lesson does not switch halfway through.

import { useRef } from 'react';

export type Gender = 'MALE' | 'FEMALE' | null;

export interface FrozenGenders {
  scope: string | null;
  seen: Map<string, Gender>;
}

export const emptyFrozen = (): FrozenGenders => ({ scope: null, seen: new Map() });

/**
 * The gender to show for `id`, remembering the first one seen within
 * `scope` (the session while in room; null forgets all). An absent gender
 * (`undefined`) is not remembered; a null one is.
 */
export function frozenGender(memo: FrozenGenders, scope: string | null, id: string, gender: Gender | undefined): Gender | undefined {
  if (memo.scope !== scope) {
    memo.scope = scope;
    memo.seen.clear();
  }
  if (scope === null) return gender;
  if (memo.seen.has(id)) return memo.seen.get(id)!;
  if (gender !== undefined) memo.seen.set(id, gender);
  return gender;
}

/** A function giving the frozen gender of a person, for the life of the component. */
export function useFrozenGenders(scope: string | null): (id: string, gender: Gender | undefined) => Gender | undefined {
  const memo = useRef<FrozenGenders>(emptyFrozen());
  return (id, gender) => frozenGender(memo.current, scope, id, gender);
}
