// What the student's stage shows, as a description: which boards are drawn
// and which carries the room's slots, whether a file floats in the teacher's
// window, what heads the stage and what covers it. Pure, so every step can
// be checked without drawing a board.

import { isMediaTab } from '../stage/rules';
import type { SourcesState, StageTab } from '../stage/types';
import type { StageFrameInfo } from '../sync/flags';

export interface ComposeEngine {
  canWrite: boolean;
  closed: boolean;
}

/** The sources' state as the stage reads it; of the sub-boards, only which are opened. */
export interface ComposeInput extends Pick<SourcesState, 'mainId' | 'tabs' | 'tabsStatus' | 'stage' | 'live' | 'view' | 'preparing' | 'strip' | 'away' | 'failed'> {
  /** Sub-boards opened. */
  opened: ReadonlySet<string>;
  /** The class board's engine may be written on. */
  canWrite: boolean;
  /** A window style results from the held frame (also while held and invisible). */
  windowed: boolean;
  /** The tool column's target for a tab in a window. */
  target: 'window' | 'board';
  /** The shown sub-board's engine, when it exists. */
  subEngine: ComposeEngine | null;
  /** The room hides the teacher's board tab. */
  roomHidden: boolean;
  shareBar: boolean;
  /** The visible engine views another page than the teacher's. */
  browsing: boolean;
  /** The visible engine has a state (the pager has something to say). */
  engineReady: boolean;
}

export type Placeholder = 'deleted' | 'failed' | 'opening';

export interface StageDescription {
  /** The tab list is still loading while the teacher projects a sub-board: the boot cover holds. */
  bootHold: boolean;
  viewMain: boolean;
  visible: 'main' | 'sub';
  shown: StageTab | null;
  media: boolean;
  /** The teacher's window frame to mirror, when the shown tab is the projected material tab. */
  liveFrame: StageFrameInfo | null;
  fit: 'page' | 'frame';
  inWindow: boolean;
  onMain: boolean;
  kidActs: boolean;
  free: boolean;
  flipKeys: boolean;
  pager: boolean;
  head: { preparing: boolean; shareBar: boolean; strip: boolean; back: boolean } | null;
  main: { slots: 'view' | 'hidden'; hidden: boolean; head: boolean; overlay: 'media' | 'main' | 'none' };
  sub: { boardId: string; slots: 'view' | 'hidden'; head: 'title' | 'stage'; keysOff: boolean; screen: boolean } | null;
  mediaWindow: boolean;
  placeholder: Placeholder | null;
  /** The class board's tool column drives the window's engine. */
  railToWindow: boolean;
}

export function composeStage(i: ComposeInput): StageDescription {
  const viewMain = i.view === i.mainId;
  const bootHold = i.tabsStatus === 'loading' && !!i.stage && i.stage.boardId !== '' && i.stage.boardId !== i.mainId;
  const tab = viewMain ? null : (i.tabs.find((t) => t.boardId === i.view) ?? null);
  const media = isMediaTab(tab);
  const material = !!tab && tab.kind === 'material';
  const liveFrame = material && i.stage?.boardId === tab!.boardId ? (i.stage.frame ?? null) : null;
  const inWindow = material && i.windowed;
  const onMain = viewMain || media || inWindow;
  const kidActs = i.canWrite;
  const free = i.strip;
  const tabHidden = !!tab?.hidden;
  const screen = tab?.kind === 'screen';
  // A deleted material's board is no longer drawn, even one opened before the deletion was known.
  const opened = !!tab && !tab.deleted && i.opened.has(tab.boardId);
  const pager = free && i.engineReady && !screen;
  const head = i.preparing || free || i.shareBar ? { preparing: i.preparing, shareBar: i.shareBar, strip: free, back: free && (i.away || i.browsing) } : null;
  const sub = tab && opened && !media ? { boardId: tab.boardId, slots: inWindow ? ('hidden' as const) : ('view' as const), head: inWindow ? ('title' as const) : ('stage' as const), keysOff: inWindow && i.target !== 'window', screen } : null;
  const railToWindow = inWindow && i.target === 'window' && !media && !viewMain && !!i.subEngine && i.subEngine.canWrite && !i.subEngine.closed;
  return {
    bootHold,
    viewMain,
    visible: viewMain ? 'main' : 'sub',
    shown: tab,
    media,
    liveFrame,
    fit: media ? 'frame' : 'page',
    inWindow,
    onMain,
    kidActs,
    free,
    flipKeys: free && !tabHidden,
    pager,
    head,
    main: { slots: onMain ? 'view' : 'hidden', hidden: i.roomHidden || !onMain, head: onMain, overlay: media && !inWindow ? 'media' : viewMain ? 'main' : 'none' },
    sub,
    mediaWindow: media && inWindow && !tabHidden,
    placeholder: tab && !opened && !tabHidden && !media ? (tab.deleted ? 'deleted' : i.failed.has(tab.boardId) ? 'failed' : 'opening') : null,
    railToWindow,
  };
}
