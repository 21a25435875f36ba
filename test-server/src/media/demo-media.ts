// The demo teacher's media moment: once per school, a tab with a short song
// (the stand-in audio file) is added to the class board, projected and
// played for the class.

import { PlaybackState } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { newBoard, type BoardState } from '../collab/board-state';
import { classBoardOf, commit } from '../graphql/class-board-actions';
import { teacherOf, type SettingsContext } from '../graphql/class-settings';
import { putSchoolFile } from '../storage/control';
import type { ClassSession } from '../world';
import { standInWav } from './stand-ins';

export const DEMO_MEDIA_SECONDS = 90;

/** Adds (once) and projects the media tab, playing from the start. False when it was shown before. */
export function demoMediaOnce(c: SettingsContext, s: ClassSession): boolean {
  const board: BoardState = classBoardOf(c, s);
  const id = `${board.id}-bai-hat`;
  if (c.world.boards.has(id)) return false;
  const who = teacherOf(c.world, s, {});
  const assetId = `${id}-tep`;
  putSchoolFile(c.world, assetId, 'audio/wav', standInWav(DEMO_MEDIA_SECONDS), c.now);
  c.world.boards.set(id, newBoard({ id, kind: 'TAB', sessionId: s.id, parentBoardId: board.id, pages: [`${id}-p1`] }));
  c.world.boardTitles.set(id, 'Bài hát bảng cửu chương');
  c.world.materials.set(id, { id: `mat-${id}`, kind: 'AUDIO', status: 'READY', fileName: 'bai-hat.wav', assetId, sourceUrl: null, durationMs: DEMO_MEDIA_SECONDS * 1000, deletedAt: null });
  commit(c, board, who, { case: 'tabsChanged', value: { tabBoardId: id } }, { system: true });
  commit(c, board, who, { case: 'setStageSource', value: { source: { case: 'boardId', value: id } } });
  commit(c, board, who, { case: 'setPlayback', value: { boardId: id, state: PlaybackState.PLAYING, positionMs: 0n } });
  c.rt.notifySession(s.id, 'session.changed', { parts: ['board'] });
  return true;
}
