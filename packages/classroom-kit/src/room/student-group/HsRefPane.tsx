// The teacher's material beside the group board: each page drawn from the
// group board (with what the group wrote on it), turned page by page, and
// "write on this page" turns the group board there. Each picture is let go
// when the page changes and when the pane closes.

import { useEffect, useState } from 'react';
import { Button } from '../../components/button';
import { useRoomT } from '../../i18n/language';

/** Long side of a drawn reference page (px). */
export const REF_PAGE_LONG_SIDE = 1_600;

export interface HsRefView {
  title: string;
  pageIds: readonly string[];
  /** Index of the shown page. */
  at: number;
}

export interface HsRefPaneProps {
  view: HsRefView;
  /** Draws a page of the group board; null or a rejection = it could not be drawn. */
  draw(pageId: string): Promise<Blob | null>;
  onMove(at: number): void;
  onWrite(pageId: string): void;
  onClose(): void;
}

type Pic = { state: 'drawing' } | { state: 'ready'; url: string } | { state: 'failed' };

export function HsRefPane({ view, draw, onMove, onWrite, onClose }: HsRefPaneProps) {
  const t = useRoomT();
  const pageId = view.pageIds[view.at] ?? null;
  const [pic, setPic] = useState<Pic>({ state: 'drawing' });
  useEffect(() => {
    if (!pageId) return;
    let live = true;
    let url: string | null = null;
    setPic({ state: 'drawing' });
    draw(pageId).then(
      (blob) => {
        url = blob ? safeUrl(blob) : null;
        if (live) setPic(url ? { state: 'ready', url } : { state: 'failed' });
      },
      () => live && setPic({ state: 'failed' }),
    );
    return () => {
      live = false;
      if (url) URL.revokeObjectURL(url);
    };
  }, [pageId, draw]);
  const n = view.pageIds.length;
  const k = view.at + 1;
  return (
    <section className="hs-ref" aria-label={t('grpHsRefH', { title: view.title })} data-part="group-ref">
      <header>
        <h3>{t('grpHsRefH', { title: view.title })}</h3>
        <Button student variant="ghost" aria-label={t('grpHsRefClose')} onClick={onClose}>
          <i className="ph ph-x" aria-hidden="true" />
        </Button>
      </header>
      <div className="hs-ref-pic" aria-busy={pic.state === 'drawing' || undefined}>
        {pic.state === 'drawing' ? <span className="spinner" role="status" /> : null}
        {pic.state === 'ready' ? <img src={pic.url} alt={t('grpHsRefImgAlt', { title: view.title, k })} /> : null}
        {pic.state === 'failed' ? <p role="alert">{t('grpHsRefErr')}</p> : null}
      </div>
      {n > 1 ? (
        <div className="hs-ref-pager">
          <Button student variant="secondary" aria-label={t('grpHsRefPrev')} disabled={view.at <= 0} onClick={() => onMove(view.at - 1)}>
            <i className="ph ph-caret-left" aria-hidden="true" />
          </Button>
          <span>{t('grpHsRefPage', { k, n })}</span>
          <Button student variant="secondary" aria-label={t('grpHsRefNext')} disabled={view.at >= n - 1} onClick={() => onMove(view.at + 1)}>
            <i className="ph ph-caret-right" aria-hidden="true" />
          </Button>
        </div>
      ) : null}
      {pageId ? (
        <Button student variant="primary" data-part="group-ref-write" onClick={() => onWrite(pageId)}>
          {t('grpHsRefWrite')}
        </Button>
      ) : null}
    </section>
  );
}

function safeUrl(blob: Blob): string | null {
  try {
    return URL.createObjectURL(blob);
  } catch {
    return null;
  }
}
