import { describe, expect, it } from 'vitest';
import type { StageTab } from '../../board/stage/types';
import type { PlaybackView } from '../../board/sync/flags';
import { stageMediaPosOf } from './stage-media-pos';

const tab = (boardId: string, media: boolean, durationMs = 600_000): StageTab => ({
  boardId, kind: 'material', tabIdx: 1, title: boardId, fileKind: null, converting: false, sourcePageCount: 0, hidden: false, currentPageId: null, headSeq: 0, deleted: false,
  ...(media ? { media: { kind: 'youtube', materialId: 'm', sourceUrl: null, mediaUrl: null, durationMs, playback: null } } : {}),
});

const stage = (o: { status?: string; view: string; tabs: StageTab[]; playback: PlaybackView; now: number }) => ({
  getState: () => ({ tabsStatus: o.status ?? 'ready', view: o.view, tabs: o.tabs }),
  playbackOf: () => o.playback,
  serverNowMs: () => o.now,
});

const playing = (positionMs: number, atMs: number): PlaybackView => ({ state: 'PLAYING', positionMs, atMs, seq: 1 });
const paused: PlaybackView = { state: 'PAUSED', positionMs: 5_000, atMs: 0, seq: 1 };

describe('the stage media position the join band reads', () => {
  it.each([
    ['no stage at all', null, undefined],
    ['tabs still loading', stage({ status: 'loading', view: 'v', tabs: [tab('v', true)], playback: playing(0, 0), now: 0 }), undefined],
    ['a board shown', stage({ view: 'b', tabs: [tab('b', false)], playback: playing(0, 0), now: 0 }), null],
    ['a paused video', stage({ view: 'v', tabs: [tab('v', true)], playback: paused, now: 9_000 }), null],
    ['a playing video, 80.9 s since the command at 2 s', stage({ view: 'v', tabs: [tab('v', true)], playback: playing(2_000, 1_000), now: 81_900 }), { playing: true, posS: 82 }],
    ['a video past its end', stage({ view: 'v', tabs: [tab('v', true, 60_000)], playback: playing(0, 0), now: 61_000 }), null],
  ] as const)('%s', (_name, sources, want) => {
    expect(stageMediaPosOf(sources)).toEqual(want);
  });
});
