// Where the save state is told on the board screens, and where the
// reconnect veil covers.
import { describe, expect, it } from 'vitest';
import type { StageTab } from '../../board/stage/types';
import { savePlaceOf } from './save-pill';
import { mediaShownOf } from './use-stage-media';
import { veilPlaceOf, type VeilInputs } from './veil';

describe('the save pill and the work banner', () => {
  it.each([
    // view, pill, banner → pill shown, banner up, signal kept
    ['workspace', 'saved', null, 'saved', false, true],
    ['workspace', 'sending', null, 'sending', false, true],
    ['workspace', null, 'offline', null, true, true],
    ['workspace', null, 'full', null, true, true],
    ['workspace', 'failed', null, 'failed', false, true],
    ['board', 'saved', null, null, false, true],
    ['board', 'sending', null, 'sending', false, true],
    ['board', 'offline', null, 'offline', false, false],
    ['board', 'failed', null, 'failed', false, true],
    ['stage', 'offline', null, null, false, true],
  ] as const)('%s with %s/%s → pill %s, banner %s, signal %s', (view, pill, banner, wantPill, wantBanner, wantSignal) => {
    expect(savePlaceOf(view, { pill, banner })).toEqual({ pill: wantPill, banner: wantBanner, signal: wantSignal });
  });
});

describe('the reconnect veil', () => {
  const base: VeilInputs = { veil: true, screen: 'boards', view: 'board', mediaTab: false, showcased: false, overlayUp: false };
  it.each<[Partial<VeilInputs>, ReturnType<typeof veilPlaceOf>]>([
    [{ screen: 'stage', view: 'stage' }, 'stage'],
    [{ screen: 'stage', view: 'stage', veil: false }, null],
    [{}, null],
    [{ mediaTab: true }, 'board'],
    [{ mediaTab: true, veil: false }, null],
    [{ mediaTab: true, showcased: true }, null],
    [{ mediaTab: true, view: 'workspace' }, null],
    [{ view: 'workspace', overlayUp: true }, 'overlay'],
    [{ screen: 'stage', view: 'stage', overlayUp: true }, 'overlay'],
    [{ screen: 'group', view: 'stage' }, null],
  ])('%j → %s', (o, want) => {
    expect(veilPlaceOf({ ...base, ...o })).toBe(want);
  });

  const tab = (boardId: string, media: boolean, deleted = false) =>
    ({ boardId, deleted, ...(media ? { media: { kind: 'youtube' } } : {}) }) as unknown as StageTab;
  it.each([
    ['a media tab shown', { mainId: 'b1', view: 't1', tabs: [tab('t1', true)] }, 'b1', true],
    ['a slide tab shown', { mainId: 'b1', view: 't2', tabs: [tab('t1', true), tab('t2', false)] }, 'b1', false],
    ['the board itself', { mainId: 'b1', view: 'b1', tabs: [tab('t1', true)] }, 'b1', false],
    ['a deleted media tab', { mainId: 'b1', view: 't1', tabs: [tab('t1', true, true)] }, 'b1', false],
    ['another board’s controller', { mainId: 'b0', view: 't1', tabs: [tab('t1', true)] }, 'b1', false],
  ])('%s → %s', (_, state, boardId, want) => {
    expect(mediaShownOf(state, boardId)).toBe(want);
  });
});
