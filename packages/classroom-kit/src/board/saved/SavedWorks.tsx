// "Bài đã lưu": every workspace the student worked on in past lessons, with
// class tabs, each as a card with its first page; a work opens read-only.
// The application loads the list and knows what is still queued here.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Alert } from '../../components/alert';
import { Button } from '../../components/index';
import { RoomLanguageProvider, type RoomLanguage } from '../../i18n/language';
import type { BoardSync } from '../sync/board-sync';
import { ImageCache } from '../watch/image-cache';
import type { CollabFetchers } from '../watch/page-state';
import type { WorkOpener } from '../works/OpenedBoard';
import { ALL_CLASSES, classLabel, classTabs, shownTab, type SavedWorkData } from './logic';
import { SavedCard } from './SavedCard';
import { SavedViewer } from './SavedViewer';
import { savedT } from './texts';
import { LoadQueue, type PictureSource } from './use-page-picture';
import './saved.css';

export type SavedWorksStatus = 'loading' | 'ready' | 'error';

export interface SavedWorksProps {
  works: readonly SavedWorkData[];
  status: SavedWorksStatus;
  onRetry(): void;
  fetchers: CollabFetchers;
  /** Asset id → its address. */
  imageUrl: (assetId: string) => Promise<string> | string;
  /** (workspace, page) → an assigned page's background address; absent = ink only. */
  pageBackground?: (workspaceId: string, pageId: string) => Promise<string | null> | string | null;
  open: WorkOpener;
  close: (sync: BoardSync) => void;
  viewer: { id: string; name?: string };
  language?: RoomLanguage;
  /** The board's own addresses for the viewer. */
  assetUrl?: (assetId: string) => string;
  backgroundUrl?: (pageId: string, assetId: string) => string;
}

export function SavedWorks(p: SavedWorksProps) {
  return (
    <RoomLanguageProvider language={p.language ?? 'VI'}>
      <SavedWorksBody {...p} />
    </RoomLanguageProvider>
  );
}

function SavedWorksBody(p: SavedWorksProps) {
  const t = savedT(p.language);
  const [chosen, setChosen] = useState(ALL_CLASSES);
  const [openedId, setOpenedId] = useState<string | null>(null);
  const backTo = useRef<string | null>(null);
  const openButtons = useRef(new Map<string, HTMLButtonElement>());
  const { imageUrl, fetchers, pageBackground } = p;
  // The image cache lives as long as its resolver.
  const images = useMemo(() => new ImageCache(imageUrl), [imageUrl]);
  const pictures = useMemo<PictureSource>(() => ({ fetchers, images, pageBackground, queue: new LoadQueue() }), [fetchers, images, pageBackground]);
  const tabs = useMemo(() => classTabs(p.works), [p.works]);
  const tab = shownTab(tabs, chosen);
  const shown = tab === ALL_CLASSES ? p.works : p.works.filter((w) => classLabel(w) === tab);
  const opened = openedId ? (p.works.find((w) => w.workspaceId === openedId) ?? null) : null;

  useEffect(() => {
    if (opened || !backTo.current) return;
    openButtons.current.get(backTo.current)?.focus();
    backTo.current = null;
  }, [opened]);
  const onBack = useCallback(() => {
    backTo.current = openedId;
    setOpenedId(null);
  }, [openedId]);

  if (opened) {
    return (
      <div className="saved-works-screen" data-part="saved-works" data-status="viewer">
        <SavedViewer work={opened} t={t} open={p.open} close={p.close} viewer={p.viewer} assetUrl={p.assetUrl} backgroundUrl={p.backgroundUrl} onBack={onBack} />
      </div>
    );
  }
  return (
    <div className="saved-works-screen" data-part="saved-works" data-status={p.status}>
      <h1 className="saved-works-title">{t('title')}</h1>
      <p className="saved-works-lead">{t('lead')}</p>
      {p.status === 'ready' && p.works.length > 0 ? (
        <div className="saved-works-tabs" role="tablist" aria-label={t('filter')}>
          {tabs.map((x) => (
            <button
              key={x.id || '*'}
              type="button"
              role="tab"
              className="saved-works-tab"
              data-part="saved-tab"
              data-class={x.id}
              aria-selected={x.id === tab}
              onClick={() => setChosen(x.id)}
            >
              <span>{x.id === ALL_CLASSES ? t('all') : x.id}</span>{' '}
              <span className="saved-works-count" aria-hidden="true">
                {x.count}
              </span>
              <span className="saved-sr">{t('tabCount', { n: x.count })}</span>
            </button>
          ))}
        </div>
      ) : null}
      {p.status === 'loading' ? (
        <div className="saved-works-list" aria-busy="true" data-part="saved-loading">
          <span className="saved-sr" role="status">
            {t('loading')}
          </span>
          {[0, 1, 2].map((i) => (
            <div key={i} className="saved-work-card saved-work-card-skeleton" aria-hidden="true">
              <div className="saved-work-skeleton" />
            </div>
          ))}
        </div>
      ) : p.status === 'error' ? (
        <Alert
          kind="danger"
          title={t('loadFailed')}
          text={t('loadFailedText')}
          actions={
            <Button variant="primary" student data-part="saved-retry" onClick={p.onRetry}>
              {t('retry')}
            </Button>
          }
        />
      ) : p.works.length === 0 ? (
        <div className="saved-works-empty" role="status" data-part="saved-empty">
          <p className="saved-works-empty-title">{t('empty')}</p>
          <p>{t('emptyText')}</p>
        </div>
      ) : (
        <ul className="saved-works-list" data-part="saved-list" role="tabpanel">
          {shown.map((w) => (
            <SavedCard
              key={w.workspaceId}
              work={w}
              t={t}
              pictures={pictures}
              onOpen={() => setOpenedId(w.workspaceId)}
              openRef={(el) => {
                if (el) openButtons.current.set(w.workspaceId, el);
                else openButtons.current.delete(w.workspaceId);
              }}
            />
          ))}
        </ul>
      )}
    </div>
  );
}
