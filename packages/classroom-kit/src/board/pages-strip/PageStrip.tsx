// The student's page strip: a read-only page pill during class, the
// thumbnail strip of a board reviewed after class, and the full strip of
// the student's own work with its pages panel. The strip keeps nothing
// but whether the panel is open.

import { useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Icon } from '../../components/icon';
import { countButtonName, panelDeletes, rowScrollFor, STRIP_PAGE_LIMIT, stripKey, thumbName } from './strip-logic';
import { PagesPanel } from './PagesPanel';
import { Thumb } from './Thumb';
import type { PageStripProps } from './types';
import './pages-strip.css';

export function PageStrip(props: PageStripProps) {
  const { t, pages, currentId, readOnly, canAdd = false, student, labelSuffix, onGo, onAdd, onDelete, end, nameOf, countText, limit = STRIP_PAGE_LIMIT } = props;
  const row = useRef<HTMLDivElement>(null);
  const [panel, setPanel] = useState(false);
  const at = Math.max(0, pages.findIndex((p) => p.id === currentId));
  const n = at + 1;
  const m = pages.length;

  // The current page stays in view as pages come and go and the strip resizes.
  useLayoutEffect(() => {
    const r = row.current;
    if (!r) return;
    // Only the row scrolls: scrolling into view would move the page around it too.
    const show = () => {
      const cell = r.querySelector<HTMLElement>('[aria-current="page"]');
      if (cell) r.scrollLeft = rowScrollFor(r.scrollLeft, r.clientWidth, cell.offsetLeft, cell.offsetWidth);
    };
    show();
    if (typeof ResizeObserver !== 'function') return;
    const ro = new ResizeObserver(show);
    ro.observe(r);
    return () => ro.disconnect();
  }, [currentId, m]);

  useLayoutEffect(() => {
    const r = row.current;
    if (!r) return;
    // The mouse's vertical wheel scrolls the row sideways.
    const wheel = (e: WheelEvent) => {
      if (Math.abs(e.deltaY) <= Math.abs(e.deltaX)) return;
      r.scrollLeft += e.deltaY;
      e.preventDefault();
    };
    r.addEventListener('wheel', wheel, { passive: false });
    return () => r.removeEventListener('wheel', wheel);
  });

  if (readOnly) {
    return (
      <div className="bps-strip" data-form="readonly">
        <span className="bps-pill" aria-live="polite">
          {t('pageNM', { n, m })}
          {labelSuffix}
        </span>
        {end}
      </div>
    );
  }

  const go = (i: number) => {
    const p = pages[i];
    if (p && p.id !== currentId) onGo?.(p.id);
  };
  const keys = (e: KeyboardEvent<HTMLDivElement>) => {
    const next = stripKey(e.key, at, m);
    if (next === null) return;
    e.preventDefault();
    go(next);
    row.current?.querySelectorAll<HTMLElement>('.bps-cell')[next]?.focus();
  };
  const full = !student;
  const full50 = m >= limit;
  const deletes = panelDeletes(pages, canAdd, !!onDelete);

  return (
    <div className="bps-strip" data-form={full ? 'full' : 'student'} role="group" aria-label={t('pagesGroup')}>
      {(full || m > 1) && (
        <button type="button" className="bps-btn" aria-label={t('prevPage')} title={t('prevPage')} disabled={at <= 0} onClick={() => go(at - 1)}>
          <Icon name="ph-caret-left" small />
        </button>
      )}
      <div ref={row} className="bps-row" onKeyDown={keys}>
        {pages.map((p, i) => (
          <button
            key={p.id}
            type="button"
            className="bps-cell"
            data-page={p.id}
            aria-label={thumbName(t, p, i + 1, nameOf)}
            aria-current={p.id === currentId ? 'page' : undefined}
            tabIndex={i === at ? 0 : -1}
            onClick={() => go(i)}
          >
            <Thumb page={p} />
          </button>
        ))}
      </div>
      {(full || m > 1) && (
        <button type="button" className="bps-btn" aria-label={t('nextPage')} title={t('nextPage')} disabled={at >= m - 1} onClick={() => go(at + 1)}>
          <Icon name="ph-caret-right" small />
        </button>
      )}
      {canAdd && (
        <button
          type="button"
          className="bps-btn"
          aria-label={t('addPage')}
          title={full50 ? t('pageLimit', { limit }) : t('addPage')}
          // Looks disabled at the limit; the engine still hears the press and says why.
          aria-disabled={full50 || undefined}
          onClick={() => onAdd?.()}
        >
          <Icon name="ph-plus" small />
        </button>
      )}
      {student && canAdd && onDelete && m > 1 && (
        <button type="button" className="bps-btn" aria-label={t('deletePage')} title={t('deletePage')} onClick={() => onDelete(currentId)}>
          <Icon name="ph-trash" small />
        </button>
      )}
      {student ? (
        <span className="bps-count">{countText ?? t('countNM', { n, m })}</span>
      ) : (
        <div className="bps-count-wrap">
          <button type="button" className="bps-count bps-count-btn" aria-label={countButtonName(t, n, m, canAdd, deletes)} aria-expanded={panel} aria-haspopup="dialog" onClick={() => setPanel((v) => !v)}>
            {countText ?? t('countNM', { n, m })}
            <Icon name={panel ? 'ph-caret-up' : 'ph-caret-down'} small />
          </button>
          {panel && <PagesPanel {...props} canAdd={canAdd} close={() => setPanel(false)} />}
        </div>
      )}
      {end}
    </div>
  );
}
