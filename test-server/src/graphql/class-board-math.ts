// A teacher's actions around formulas on the class board, under
// /__test/room/<session>/: letting a student write or not (PermChanged with
// the teacher as actor), the subject family formulas are typed in
// (SetBoardOptions; the heartbeat carries it), a new page whose background
// is a worksheet picture served with or without CORS, and refusals of the
// students' next formulas with a chosen reason.

import { RejectReason, SubjectFamily } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { livePages } from '../collab/board-state';
import { armMathRefusal, MATH_REFUSALS, type MathRefusal } from '../collab/math-refusals';
import { HttpError, optNum } from '../http-util';
import { serveWithoutCors } from '../storage/no-cors';
import { worksheetPng } from '../storage/worksheet';
import type { ClassSession } from '../world';
import { randomId } from '../world';
import { classBoardOf, commit } from './class-board-actions';
import { badRequest, notFound, teacherOf, type SettingsContext } from './class-settings';

const FAMILIES = ['MATH', 'SCIENCE', 'PHYSICS', 'CHEMISTRY', 'BIOLOGY', 'INFORMATICS', 'OTHER'] as const;

function hubOf(c: SettingsContext) {
  if (!c.collab) throw new HttpError(409, 'this server runs without board sync');
  return c.collab;
}

export function handleClassBoardMath(c: SettingsContext, s: ClassSession, action: string | undefined, body: Record<string, unknown>): Record<string, unknown> | undefined {
  const { world, now } = c;
  switch (action) {
    case 'writer': {
      const who = teacherOf(world, s, body);
      const uid = body.accountId;
      if (typeof uid !== 'string' || !world.studentsOf(s.id).has(uid)) throw notFound(`${String(uid)} is no student of this class`);
      if (typeof body.allowed !== 'boolean') throw badRequest('allowed must be true or false');
      const board = classBoardOf(c, s);
      const writers = new Set(board.perm.writers);
      if (body.allowed) writers.add(uid);
      else writers.delete(uid);
      board.perm.writers = [...writers];
      board.perm.version += 1;
      hubOf(c).permChanged(board, who.id);
      return { boardId: board.id, writers: board.perm.writers, permissionVersion: board.perm.version, actor: who.id };
    }
    case 'math-family': {
      const who = teacherOf(world, s, body);
      const f = body.family;
      if (f !== null && !(FAMILIES as readonly unknown[]).includes(f)) throw badRequest(`family must be one of ${FAMILIES.join(', ')} or null`);
      const board = classBoardOf(c, s);
      const mathFamily = f === null ? SubjectFamily.UNSPECIFIED : SubjectFamily[f as (typeof FAMILIES)[number]];
      const seq = commit(c, board, who, { case: 'setBoardOptions', value: { mathFamily } });
      return { boardId: board.id, family: f, seq };
    }
    case 'worksheet': {
      const who = teacherOf(world, s, body);
      const cors = body.cors === undefined ? true : body.cors;
      if (typeof cors !== 'boolean') throw badRequest('cors must be true or false');
      const board = classBoardOf(c, s);
      const data = worksheetPng();
      const assetId = `ws-${randomId(8)}`;
      const t = now;
      world.assets.set(assetId, { id: assetId, boardId: '', accountId: who.id, mime: 'image/png', bytes: data.length, purpose: 'IMAGE', requestId: null, createdAt: t, completedAt: t, data });
      if (!cors) serveWithoutCors(assetId);
      const pageId = `pg-${randomId(8)}`;
      const idx = livePages(board).reduce((m, p) => Math.max(m, p.idx + 1), 0);
      const seq = commit(c, board, who, { case: 'addPage', value: { pageId, idx, backgroundAssetId: assetId } }, { pageId, system: true });
      return { boardId: board.id, pageId, assetId, cors, seq };
    }
    case 'math-refuse': {
      teacherOf(world, s, body);
      const reason = body.reason;
      if (!(MATH_REFUSALS as readonly unknown[]).includes(reason)) throw badRequest(`reason must be one of ${MATH_REFUSALS.join(', ')}`);
      const count = optNum(body.count, 'count') ?? 1;
      if (!Number.isInteger(count) || count < 0) throw badRequest('count must be a whole number from 0');
      const board = classBoardOf(c, s);
      armMathRefusal(board, reason as MathRefusal, count);
      return { boardId: board.id, reason, count, code: RejectReason[reason as MathRefusal] };
    }
  }
  return undefined;
}
