// Own moves waiting for their echo. A TransformObjects is relative and does
// not commute: while it waits, the server orders every change of another
// user before it. Each waiting move keeps its objects as the server has
// them before it (its base), so that a change of another user lands on the
// base and the own moves are replayed over it, and a refused move puts back
// only its own effect, keeping what others changed meanwhile.

import type { Op } from '../../generated/moravine/collab/v1/op_pb';
import { setObject } from '../model/boxes';
import type { BObject, PageState } from '../model/types';
import { transformProps, xfOf } from '../transform';
import type { OwnTransform } from './outbox';

const through = (o: BObject, t: OwnTransform): BObject => ({ ...o, props: transformProps(o.type, o.props, t.xf) });

/** The base of each own move after the first is the one before it replayed: the chain from `landed` on. */
function replayFrom(page: PageState, id: string, landed: BObject, chain: readonly OwnTransform[]): void {
  let cur = landed;
  for (const t of chain) {
    t.base?.set(id, cur);
    cur = through(cur, t);
  }
  const now = page.objects.get(id);
  if (now) setObject(page, { ...now, props: cur.props });
}

/**
 * Another user's op was applied to the page. Objects of waiting own moves
 * are brought to what the server will hold: the op over their base, the own
 * moves over that. A move without a base (sent by an earlier engine) is
 * marked dirty: its echo reloads the page.
 */
export function remoteLanded(page: PageState, op: Op, waiting: (id: string) => OwnTransform[]): void {
  const k = op.kind;
  if (k.case === 'setProps' || k.case === 'addObject') {
    const id = k.case === 'setProps' ? k.value.id : (k.value.object?.id ?? '');
    const chain = waiting(id);
    const landed = page.objects.get(id);
    if (chain.length > 0 && landed) replayFrom(page, id, landed, chain);
    return;
  }
  if (k.case !== 'transformObjects') return;
  const r = xfOf(k.value);
  for (const id of new Set(k.value.ids)) {
    const chain = waiting(id);
    if (chain.length === 0) continue;
    const base = chain[0]!.base?.get(id);
    if (!base) {
      for (const t of chain) t.dirty = true;
      continue;
    }
    replayFrom(page, id, { ...base, props: transformProps(base.type, base.props, r) }, chain);
  }
}

/**
 * A refused own move: each of its objects still on the page goes back to
 * its base (the server's state without it) with the later own moves
 * replayed over it.
 */
export function rejectedMove(page: PageState, t: OwnTransform, later: (id: string) => OwnTransform[]): void {
  for (const id of new Set(t.ids)) {
    const base = t.base?.get(id);
    if (!base || !page.objects.has(id)) continue;
    replayFrom(page, id, base, later(id));
  }
}
