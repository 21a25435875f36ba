// Test control of the object store: the school's own files put straight in,
// the byte counters per object, and the material behind a stage tab.

import type { ServerResponse } from 'node:http';
import { HttpError, optNum, optStr, sendJson } from '../http-util';
import type { World } from '../world';
import { MATERIAL_KINDS, MATERIAL_STATUSES, type Material, type MaterialKind, type MaterialStatus } from './materials';
import { statsOf } from './objects';
import { signedGetUrl } from './signing';

/** A file of the school's own (a teacher's photo, a page background, a material): visible to every signed-in account. */
export function putSchoolFile(world: World, id: string, mime: string, data: Buffer, now: number) {
  world.assets.set(id, { id, boardId: '', accountId: '', mime, bytes: data.length, purpose: 'IMAGE', requestId: null, createdAt: now, completedAt: now, data });
}

function oneOf<T extends string>(v: unknown, all: readonly T[], name: string): T | undefined {
  if (v === undefined) return undefined;
  if (typeof v !== 'string' || !all.includes(v as T)) throw new HttpError(400, `${name} must be one of ${all.join(', ')}`);
  return v as T;
}

/** `parts` after "__test": ["objects", id?] or ["materials", boardId]. Answers false for other routes. */
export function handleStorageControl(
  env: { world: World; now: number; baseUrl: string; tabsChanged?: (tabBoardId: string) => void },
  method: string,
  parts: string[],
  body: Record<string, unknown>,
  res: ServerResponse,
): boolean {
  const [what, id] = parts;
  const { world } = env;
  if (what === 'objects' && method === 'GET') {
    if (id === undefined) sendJson(res, 200, Object.fromEntries(world.objectStats));
    else sendJson(res, 200, { ...statsOf(world, id), url: world.assets.get(id)?.data ? signedGetUrl(env.baseUrl, id, env.now) : null });
    return true;
  }
  if (what === 'materials' && id !== undefined && method === 'POST') {
    const board = world.boards.get(id);
    if (!board || (board.kind !== 'TAB' && board.kind !== 'SCREEN')) throw new HttpError(404, `no tab board ${id}`);
    const was = world.materials.get(id);
    const kind = oneOf<MaterialKind>(body.kind, MATERIAL_KINDS, 'kind') ?? was?.kind;
    if (!kind) throw new HttpError(400, 'kind is needed for a new material');
    const deleted = body.deleted === true ? (was?.deletedAt ?? env.now) : body.deleted === false ? null : (was?.deletedAt ?? null);
    const m: Material = {
      id: optStr(body.id, 'id') ?? was?.id ?? `mat-${id}`,
      kind,
      status: oneOf<MaterialStatus>(body.status, MATERIAL_STATUSES, 'status') ?? was?.status ?? 'READY',
      fileName: optStr(body.fileName, 'fileName') ?? was?.fileName ?? '',
      assetId: optStr(body.assetId, 'assetId') ?? was?.assetId ?? '',
      sourceUrl: optStr(body.sourceUrl, 'sourceUrl') ?? was?.sourceUrl ?? null,
      durationMs: optNum(body.durationMs, 'durationMs') ?? was?.durationMs ?? 0,
      deletedAt: deleted,
    };
    world.materials.set(id, m);
    // A converted file's pages are the tab's pages, in order.
    if (m.status === 'READY' && was?.status !== 'READY') {
      for (const p of board.pages.values()) if (p.sourceIdx === 0 && !p.deleted) p.sourceIdx = p.idx + 1;
    }
    // The class board hears of a conversion ending or a file deleted, and students read their tabs again.
    if (!was || was.status !== m.status || was.deletedAt !== m.deletedAt) env.tabsChanged?.(id);
    sendJson(res, 200, m);
    return true;
  }
  return false;
}
