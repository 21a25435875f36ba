// How each op kind changes a loaded page. The same function applies an own
// op before it is sent and every op the server broadcasts; applying the
// echo of an own op again changes nothing (TransformObjects, which is
// relative, is the engine's business).

import { ObjectType, type ClearPage, type Op, type SetProps } from '../../generated/moravine/collab/v1/op_pb';
import { transformProps, XF_MAX_IDS, xfOf, xfValid } from '../transform';
import { backgroundFromProto } from './background';
import { clearObjects, deleteObject, setObject } from './boxes';
import { fromProtoObject, fromProtoProps } from './convert';
import { clearsAll } from './perm';
import type { BObject, BProps, PageChange, PageState } from './types';
import { fromU64 } from './units';

const NONE: PageChange = { kind: 'none' };

function dropObject(page: PageState, id: string): void {
  deleteObject(page, id);
  page.locks.delete(id);
  page.lockAt.delete(id);
}

// Objects are values: a change makes a new one, so that views holding the
// old one can tell by identity.
function withProps(o: BObject, props: BProps): BObject {
  return { id: o.id, type: o.type, groupId: o.groupId, zKey: o.zKey, props };
}

function setProps(page: PageState, k: SetProps): PageChange {
  const obj = page.objects.get(k.id);
  if (!obj || !k.props) return NONE;
  const next = fromProtoProps(k.props);
  if (obj.type === ObjectType.TEXT) {
    // The server merges present fields: an older client that does not know
    // bold, italic or runs leaves them out and keeps them.
    const old = obj.props;
    if (k.props.bold === undefined && old.bold) next.bold = true;
    if (k.props.italic === undefined && old.italic) next.italic = true;
    if (k.props.runs === undefined && old.runs && old.runs.map((r) => r.text).join('') === next.text) {
      next.runs = old.runs;
    }
  }
  setObject(page, withProps(obj, next));
  page.locks.delete(k.id);
  page.lockAt.delete(k.id);
  return { kind: 'props', id: k.id };
}

function clear(page: PageState, k: ClearPage): PageChange {
  const removed: BObject[] = [];
  if (clearsAll(k.scope)) {
    removed.push(...page.objects.values());
    clearObjects(page);
    page.locks.clear();
    page.lockAt.clear();
    return { kind: 'clear', ids: removed.map((o) => o.id), removed, partial: false };
  }
  // Only what the server removed at commit: own objects still queued then
  // were not on its page and must survive.
  for (const id of k.objectIds) {
    const o = page.objects.get(id);
    if (!o) continue;
    removed.push(o);
    dropObject(page, id);
  }
  return { kind: 'clear', ids: removed.map((o) => o.id), removed, partial: true };
}

/**
 * Applies op to page in place. uid: the op's sender; seq: its committed seq,
 * absent for an own op applied before sending; now: local time, for text
 * locks. Bad data (missing objects, an invalid transform, unknown kinds)
 * never throws and leaves the page as it was, apart from its seq.
 */
export function applyToPage(page: PageState, op: Op, uid: string, seq?: number, now: number = Date.now()): PageChange {
  if (seq !== undefined && seq > page.seq) page.seq = seq;
  const k = op.kind;
  switch (k.case) {
    case 'addObject': {
      const o = k.value.object;
      if (!o) return NONE;
      setObject(page, fromProtoObject(o));
      return { kind: 'add', id: o.id };
    }
    case 'setProps':
      return setProps(page, k.value);
    case 'delete': {
      const id = k.value.id;
      if (!page.objects.has(id)) return NONE;
      dropObject(page, id);
      return { kind: 'delete', id };
    }
    case 'reorder': {
      const obj = page.objects.get(k.value.id);
      if (!obj) return NONE;
      setObject(page, { ...obj, zKey: k.value.zKey });
      return { kind: 'reorder', id: obj.id };
    }
    case 'clearPage':
      return clear(page, k.value);
    case 'restore':
      return { kind: 'restore', clearSeq: fromU64(k.value.clearSeq) };
    case 'setPageBackground':
      page.background = backgroundFromProto(k.value.background);
      return { kind: 'background' };
    case 'textLock': {
      const id = k.value.id;
      if (k.value.lock) {
        page.locks.set(id, uid);
        page.lockAt.set(id, now);
      } else if (page.locks.get(id) === uid) {
        page.locks.delete(id);
        page.lockAt.delete(id);
      }
      return { kind: 'lock', id };
    }
    case 'transformObjects': {
      const t = xfOf(k.value);
      if (!xfValid(t)) return NONE;
      const ids: string[] = [];
      // A repeated id moves its object once.
      const seen = new Set<string>();
      for (const id of k.value.ids.slice(0, XF_MAX_IDS)) {
        const obj = page.objects.get(id);
        if (!obj || seen.has(id)) continue;
        seen.add(id);
        setObject(page, withProps(obj, transformProps(obj.type, obj.props, t)));
        ids.push(id);
      }
      return ids.length > 0 ? { kind: 'transform', ids } : NONE;
    }
    case 'setView': {
      const v = k.value.view;
      if (v && v.zoom !== 0) page.view = { x: v.x, y: v.y, zoom: v.zoom };
      else delete page.view;
      return { kind: 'view' };
    }
    default:
      return NONE;
  }
}
