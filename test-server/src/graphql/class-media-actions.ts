// A teacher's playback of a media tab under /__test/room/<session>/playback:
// play, pause or seek for the whole class, committed as the teacher's
// SetPlayback op on the class board (the server stamps its time).

import { PlaybackState } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { HttpError, optNum, optStr } from '../http-util';
import type { ClassSession } from '../world';
import { classBoardOf, commit } from './class-board-actions';
import { badRequest, notFound, teacherOf, type SettingsContext } from './class-settings';

const MEDIA = new Set(['AUDIO', 'YOUTUBE', 'WEB']);
const STATES: Record<string, PlaybackState> = { PLAYING: PlaybackState.PLAYING, PAUSED: PlaybackState.PAUSED };

export function handleClassMedia(c: SettingsContext, s: ClassSession, action: string | undefined, body: Record<string, unknown>): Record<string, unknown> | undefined {
  if (action !== 'playback') return undefined;
  const who = teacherOf(c.world, s, body);
  const board = classBoardOf(c, s);
  const tabId = optStr(body.tab, 'tab');
  if (!tabId) throw badRequest('tab must be a media tab of the class board');
  const tab = c.world.boards.get(tabId);
  if (!tab || tab.parentBoardId !== board.id || tab.removed) throw notFound(`no tab ${tabId} on ${board.id}`);
  const m = c.world.materials.get(tabId);
  if (!m || !MEDIA.has(m.kind) || m.deletedAt !== null) throw new HttpError(409, `${tabId} holds no media`, 'FAILED_PRECONDITION', 'NOT_MEDIA');
  const state = STATES[String(body.state)];
  if (state === undefined) throw badRequest('state must be PLAYING or PAUSED');
  const positionMs = optNum(body.positionMs, 'positionMs') ?? 0;
  if (!Number.isInteger(positionMs) || positionMs < 0) throw badRequest('positionMs must be a whole number from 0');
  const seq = commit(c, board, who, { case: 'setPlayback', value: { boardId: tabId, state, positionMs: BigInt(positionMs) } });
  return { boardId: board.id, tab: tabId, state: body.state, positionMs, seq, atMs: board.playbacks.get(tabId)?.at ?? null };
}
