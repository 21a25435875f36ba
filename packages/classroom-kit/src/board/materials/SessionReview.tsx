// A finished lesson's board read only, with a strip of its material tabs:
// the board screen for the selected tab (rebuilt when the tab changes), or
// a placeholder keeping the top bar and the strip while a tab opens or
// after it failed.

import { useEffect, useRef, useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import type { BoardEngine } from '../engine/engine';
import { BrandWait } from '../../components/brand-wait';
import { Button, Icon, Toast } from '../../components/index';
import { Watermark } from '../../components/RoomFocus';
import type { BoardInit } from '../engine/init';
import { BoardReview, type BoardReviewHeader } from '../screens/BoardReview';
import type { UiLevel } from '../screens/levels';
import type { BoardToast } from '../screens/toast-of';
import type { BoardSync } from '../sync/board-sync';
import { ReviewSlideLink } from './ReviewSlideLink';
import { pagesAsSlides, stepTab, type ReviewTab } from './review-tabs';
import { sessionReviewT } from './session-review-texts';
import './session-review.css';

export interface SessionReviewProps {
  tabs: readonly ReviewTab[];
  activeId: string;
  onSelect(boardId: string): void;
  /** The selected tab's board, or null while it opens. */
  active: { sync: BoardSync; initial: BoardInit } | null;
  activeFailed?: boolean;
  onRetryActive?(): void;
  watermark?: string | null;
  viewer: { id: string; name: string };
  isTeacher?: boolean;
  header: BoardReviewHeader;
  language?: 'VI' | 'EN';
  level?: UiLevel;
  assetUrl?: (assetId: string) => string;
  onBack(): void;
}

const kindIcon = (tab: ReviewTab): string => (tab.kind === 'board' ? 'ph-pencil-simple' : (KIND_ICONS[tab.materialKind ?? 'none'] ?? 'ph-book-open'));
const KIND_ICONS: Record<string, string> = { pdf: 'ph-book-open', png: 'ph-eye', jpg: 'ph-eye', audio: 'ph-speaker-high', youtube: 'ph-video-camera', web: 'ph-arrow-right', pptx: 'ph-monitor', ppt: 'ph-monitor' };

function TabStrip({ p }: { p: SessionReviewProps }) {
  const t = sessionReviewT(p.language);
  const list = useRef<HTMLDivElement>(null);
  if (p.tabs.length <= 1) return null;
  const onKey = (e: KeyboardEvent) => {
    if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
    const next = stepTab(p.tabs, p.activeId, e.key === 'ArrowRight' ? 1 : -1);
    if (!next) return;
    e.preventDefault();
    p.onSelect(next.boardId);
    requestAnimationFrame(() => list.current?.querySelector<HTMLElement>(`[data-board="${next.boardId}"]`)?.focus());
  };
  return (
    <div ref={list} className="srv-tabs" role="tablist" aria-label={t('strip')} onKeyDown={onKey} data-part="session-review-tabs">
      {p.tabs.map((tab) => {
        const on = tab.boardId === p.activeId;
        const name = tab.kind === 'board' ? t('board') : tab.title;
        const label = tab.kind === 'board' ? name : `${name}${t('pages', { n: tab.pageCount })}${p.isTeacher && tab.endHidden ? t('hiddenAtEnd') : ''}`;
        return (
          <button
            key={tab.boardId}
            type="button"
            role="tab"
            className="kit-tab srv-tab"
            data-board={tab.boardId}
            aria-selected={on}
            tabIndex={on ? 0 : -1}
            title={tab.kind === 'board' ? t('board') : t('tip', { name: tab.title, n: tab.pageCount })}
            onClick={() => p.onSelect(tab.boardId)}
          >
            <Icon name={kindIcon(tab)} small />
            <span>{label}</span>
          </button>
        );
      })}
    </div>
  );
}

const noEngine = () => () => undefined;

/** "Slide 4/12" for a presentation, "Trang 4/12" otherwise: the page on view among the live pages. */
function MaterialPager({ engine, tab, language }: { engine: BoardEngine | null; tab: ReviewTab; language?: 'VI' | 'EN' }) {
  const t = sessionReviewT(language);
  const state = useSyncExternalStore(engine ? engine.subscribe : noEngine, () => engine?.getState() ?? null);
  if (!state) return null;
  const live = state.pages.filter((x) => !x.deleted);
  const i = live.findIndex((x) => x.id === state.viewPageId);
  if (i < 0) return null;
  return (
    <span className="srv-pager" data-part="session-review-pager">
      {t(pagesAsSlides(tab) ? 'slide' : 'page', { i: i + 1, n: live.length })}
    </span>
  );
}

export function SessionReview(p: SessionReviewProps) {
  const t = sessionReviewT(p.language);
  const [toast, setToast] = useState<BoardToast | null>(null);
  const [engine, setEngine] = useState<BoardEngine | null>(null);
  useEffect(() => {
    if (!toast) return;
    const h = setTimeout(() => setToast(null), toast.ms ?? 4000);
    return () => clearTimeout(h);
  }, [toast]);
  const tab = p.tabs.find((x) => x.boardId === p.activeId) ?? p.tabs[0];
  const onMaterial = tab?.kind === 'material';
  if (!p.active || p.activeFailed) {
    const h = p.header;
    const title = [h.subjectName, h.className].filter(Boolean).join(' · ');
    return (
      <div className="srv-screen" data-part="session-review" data-state={p.activeFailed ? 'failed' : 'opening'}>
        <header className="srv-bar">
          <h1>{title || t('reviewTitle')}</h1>
          <Button variant="secondary" onClick={p.onBack}>
            {t('back')}
          </Button>
        </header>
        <TabStrip p={p} />
        <div className="srv-placeholder">
          {p.activeFailed ? (
            <>
              <h2>{t('failTitle')}</h2>
              <p>{t('failText')}</p>
              <Button variant="primary" icon="ph-arrow-clockwise" onClick={p.onRetryActive}>
                {t('retry')}
              </Button>
            </>
          ) : (
            <p role="status">
              <BrandWait size="md" /> {t('opening')}
            </p>
          )}
        </div>
      </div>
    );
  }
  return (
    <div className="srv-screen" data-part="session-review" data-state="open" data-tab={p.activeId}>
      <BoardReview
        key={p.activeId}
        sync={p.active.sync}
        initial={p.active.initial}
        viewer={p.viewer}
        header={p.header}
        language={p.language}
        level={p.level}
        onBack={p.onBack}
        head={
          <>
            <TabStrip p={p} />
            {onMaterial && tab ? <MaterialPager engine={engine} tab={tab} language={p.language} /> : null}
          </>
        }
        onEngine={setEngine}
        slideLink={<ReviewSlideLink engine={engine} tabs={p.tabs} language={p.language} />}
        overlay={p.isTeacher ? null : <Watermark text={p.watermark} />}
        noExport={!p.isTeacher && onMaterial}
        assetUrl={p.assetUrl}
        onToast={setToast}
      />
      {toast ? (
        <Toast key={toast.seq} corner icon={toast.icon} kind={toast.kind}>
          <span data-part="session-review-toast">{toast.text}</span>
          {toast.detail ? <small>{toast.detail}</small> : null}
        </Toast>
      ) : null}
    </div>
  );
}
