// A work shown read-only: the canvas named with the work and the page, and
// below it a row with the pager (when there is more than one page) and the
// zoom controls, between two slots the screen fills.

import { useCallback, type ReactNode } from 'react';
import { cx } from '../../components/index';
import { BoardCanvas } from '../canvas/BoardCanvas';
import { useBoard } from '../canvas/use-board';
import type { BoardInit } from '../engine/init';
import type { BoardSync } from '../sync/board-sync';
import type { Translate } from '../screens/texts';
import { MiniMap } from '../viewui/MiniMap';
import { ZoomBar } from '../viewui/ZoomBar';
import { WorkPager } from './WorkPager';
import './works.css';

export interface WorkBoardProps {
  sync: BoardSync;
  initial: BoardInit;
  viewer: { id: string };
  isTeacher?: boolean;
  /** The work's name, read before the page. */
  label: string;
  assetUrl?: (assetId: string) => string;
  backgroundUrl?: (pageId: string, assetId: string) => string;
  navClass?: string;
  navStart?: ReactNode;
  navEnd?: ReactNode;
  onViewPage?: (pageId: string) => void;
  t: Translate;
}

const WATCHER = { owner: false };

export function WorkBoard(p: WorkBoardProps) {
  const { engine, state } = useBoard({
    sync: p.sync,
    initial: p.initial,
    viewer: { id: p.viewer.id, isTeacher: !!p.isTeacher },
    workspace: WATCHER,
    assetUrl: p.assetUrl,
    backgroundUrl: p.backgroundUrl,
  });
  const pages = state.pages.filter((x) => !x.deleted).sort((a, b) => a.idx - b.idx);
  const position = Math.max(1, pages.findIndex((x) => x.id === state.viewPageId) + 1);
  const count = Math.max(1, pages.length);
  const onViewPage = p.onViewPage;
  const go = useCallback(
    (n: number) => {
      const page = pages[n - 1];
      if (!page) return;
      engine.goPage(page.id);
      onViewPage?.(page.id);
    },
    [engine, pages, onViewPage],
  );
  const where = p.t('pageOf', { n: position, m: count });
  return (
    <div className="work-board" data-part="work-board" data-page={state.viewPageId}>
      <BoardCanvas engine={engine} state={state} student viewOutside emptyHint="off" ariaLabel={`${p.label}, ${where}`} />
      <div className={cx('work-board-nav', p.navClass)}>
        {p.navStart}
        {pages.length > 1 ? <WorkPager position={position} count={count} student label={p.t('pager')} go={go} t={p.t} /> : null}
        <div className="work-board-zoom" role="group" aria-label={p.t('zoom')}>
          <ZoomBar engine={engine} state={state} />
          <MiniMap engine={engine} state={state} />
        </div>
        {p.navEnd}
      </div>
    </div>
  );
}
