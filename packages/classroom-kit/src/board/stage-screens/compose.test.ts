import { describe, expect, it } from 'vitest';
import { stage, tab } from '../stage/fake-stage';
import { composeStage, type ComposeInput } from './compose';

const MAIN = 'brd-lop';
const FILE = tab('brd-file');
const SONG = tab('brd-song', { fileKind: null, media: { kind: 'audio', materialId: 'm', sourceUrl: null, mediaUrl: 'https://x/a.mp3', durationMs: 0, playback: null } });
const SCREEN = tab('brd-screen', { kind: 'screen', fileKind: null });
const GONE = tab('brd-gone', { deleted: true });
const WIN = { x: 0.1, y: 0.1, w: 0.5, h: 0.5, max: false };

const base: ComposeInput = {
  mainId: MAIN,
  tabs: [FILE, SONG, SCREEN, GONE],
  tabsStatus: 'ready',
  stage: null,
  live: MAIN,
  view: MAIN,
  preparing: false,
  strip: false,
  away: false,
  opened: new Set(['brd-file', 'brd-screen', 'brd-gone']),
  failed: new Set(),
  canWrite: false,
  windowed: false,
  target: 'window',
  subEngine: { canWrite: true, closed: false },
  roomHidden: false,
  shareBar: false,
  browsing: false,
  engineReady: true,
};

const on = (id: string, frame: typeof WIN | null = null): Partial<ComposeInput> => ({ stage: stage(id, { frame }), live: id, view: id });

describe('composeStage', () => {
  it.each<[string, Partial<ComposeInput>, Record<string, unknown>]>([
    ['the class board', {}, { viewMain: true, visible: 'main', onMain: true, sub: null, head: null, main: { slots: 'view', hidden: false, head: true, overlay: 'main' } }],
    ['a file in full frame', on('brd-file'), { viewMain: false, visible: 'sub', onMain: false, inWindow: false, main: { slots: 'hidden', hidden: true, head: false, overlay: 'none' }, sub: { boardId: 'brd-file', slots: 'view', head: 'stage', keysOff: false, screen: false } }],
    ['a file in the teacher’s window', { ...on('brd-file', WIN), windowed: true }, { liveFrame: WIN, fit: 'page', inWindow: true, onMain: true, main: { slots: 'view', hidden: false, head: true, overlay: 'none' }, sub: { slots: 'hidden', head: 'title' }, railToWindow: true }],
    ['a file in a window after a press on the class board', { ...on('brd-file', WIN), windowed: true, target: 'board' }, { railToWindow: false, sub: { keysOff: true } }],
    ['a file in a window the student may not write on', { ...on('brd-file', WIN), windowed: true, subEngine: { canWrite: false, closed: false } }, { railToWindow: false }],
    ['a file picked by the student is never mirrored', { stage: stage('brd-screen'), live: 'brd-screen', view: 'brd-file', strip: true, away: true }, { liveFrame: null, inWindow: false, head: { strip: true, back: true } }],
    ['a media tab in full frame covers the class board', on('brd-song'), { media: true, onMain: true, sub: null, fit: 'frame', main: { overlay: 'media', slots: 'view' }, mediaWindow: false, placeholder: null }],
    ['a media tab in a window', { ...on('brd-song', WIN), windowed: true }, { media: true, mediaWindow: true, main: { overlay: 'none' }, railToWindow: false }],
    ['the student acts in the player only while allowed on the class board', { ...on('brd-song'), canWrite: true }, { kidActs: true }],
    ['the shared screen', on('brd-screen'), { sub: { boardId: 'brd-screen', screen: true }, pager: false }],
    ['a deleted material', on('brd-gone'), { sub: null, placeholder: 'deleted' }],
    ['a tab still opening', { ...on('brd-file'), opened: new Set() }, { sub: null, placeholder: 'opening' }],
    ['a tab whose opening failed', { ...on('brd-file'), opened: new Set(), failed: new Set(['brd-file']) }, { placeholder: 'failed' }],
    ['a hidden tab shows no placeholder and no flip keys', { ...on('brd-file'), opened: new Set(), strip: true, tabs: [{ ...FILE, hidden: true }] }, { placeholder: null, flipKeys: false }],
    ['the tab list still loading while a file is projected', { ...on('brd-file'), tabsStatus: 'loading' }, { bootHold: true }],
    ['the teacher preparing', { preparing: true }, { head: { preparing: true, strip: false, back: false } }],
    ['free: the strip, the pager and flip keys', { strip: true }, { free: true, flipKeys: true, pager: true, head: { strip: true, back: false } }],
    ['free and browsing another page: back to the teacher', { strip: true, browsing: true }, { head: { back: true } }],
    ['following: no strip, no pager, no flip keys', { strip: false }, { free: false, flipKeys: false, pager: false, head: null }],
    ['a share bar heads the stage', { shareBar: true }, { head: { shareBar: true, strip: false } }],
    ['the room hides the board', { roomHidden: true }, { main: { hidden: true } }],
    ['no engine state: no pager', { strip: true, engineReady: false }, { pager: false }],
  ])('%s', (_, patch, want) => {
    expect(composeStage({ ...base, ...patch })).toMatchObject(want);
  });
});
