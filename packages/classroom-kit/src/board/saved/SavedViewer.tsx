// A saved work opened read-only: back, the title and "Chỉ xem", the meta
// line, then the board at its first page.

import { useEffect, useRef, useState } from 'react';
import { Alert } from '../../components/alert';
import { Button, StatusPill } from '../../components/index';
import type { Translate } from '../screens/texts';
import type { BoardSync } from '../sync/board-sync';
import { OpenedBoard, type WorkOpener } from '../works/OpenedBoard';
import { WorkBoard } from '../works/WorkBoard';
import { savedWorkTitle, type SavedWorkData } from './logic';
import { savedMeta } from './SavedCard';

export interface SavedViewerProps {
  work: SavedWorkData;
  t: Translate;
  open: WorkOpener;
  close: (sync: BoardSync) => void;
  viewer: { id: string; name?: string };
  assetUrl?: (assetId: string) => string;
  backgroundUrl?: (pageId: string, assetId: string) => string;
  onBack(): void;
}

export function SavedViewer(p: SavedViewerProps) {
  const { t, work } = p;
  const back = useRef<HTMLButtonElement>(null);
  // Each try mounts the board anew, so it opens again.
  const [attempt, setAttempt] = useState(0);
  const title = savedWorkTitle(t, work.title);
  useEffect(() => back.current?.focus(), []);
  return (
    <section className="saved-viewer" data-part="saved-viewer" data-work={work.workspaceId} aria-label={title}>
      <header className="saved-viewer-head">
        <Button variant="ghost" student icon="ph-arrow-left" data-part="saved-back" ref={back} onClick={p.onBack}>
          {t('back')}
        </Button>
        <h2 className="saved-viewer-title">{title}</h2>
        <StatusPill tone="neutral" icon="ph-eye">
          {t('viewOnly')}
        </StatusPill>
      </header>
      <p className="saved-work-meta">{savedMeta(work, t)}</p>
      <OpenedBoard
        key={attempt}
        boardId={work.workspaceId}
        open={p.open}
        close={p.close}
        closed
        startAtFirst
        loading={
          <div className="saved-viewer-loading" data-part="saved-viewer-loading" role="status" aria-busy="true">
            <div className="saved-work-skeleton" />
            <span>{t('pageLoading')}</span>
          </div>
        }
        failure={
          <Alert
            kind="danger"
            title={t('loadFailed')}
            actions={
              <Button variant="primary" student data-part="saved-viewer-retry" onClick={() => setAttempt((n) => n + 1)}>
                {t('retry')}
              </Button>
            }
          />
        }
      >
        {(sync, initial) => <WorkBoard sync={sync} initial={initial} viewer={p.viewer} label={title} assetUrl={p.assetUrl} backgroundUrl={p.backgroundUrl} t={t} />}
      </OpenedBoard>
    </section>
  );
}
