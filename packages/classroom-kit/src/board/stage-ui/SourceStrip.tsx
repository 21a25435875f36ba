// The student's source strip: the class board and the teacher's tabs, the
// projected one marked, one selected, arrow keys moving along it (never
// flipping pages), a vertical wheel scrolling it sideways when it overflows.

import { useEffect, useRef, type KeyboardEvent, type ReactNode, type WheelEvent } from 'react';
import { Icon } from '../../components/icon';
import type { StageTab } from '../stage/types';
import { stripItems, type StripIcon } from './labels';
import { tabNameParts } from './tab-name';
import type { StageT } from './texts';

const ICONS: Record<StripIcon, string> = {
  chalkboard: 'ph-pencil-simple',
  screencast: 'ph-monitor',
  cross: 'ph-x-circle',
  'play-circle': 'ph-video-camera',
  waveform: 'ph-speaker-high',
  link: 'ph-book-open',
  group: 'ph-users',
  spinner: 'ph-hourglass',
  pdf: 'ph-book-open',
  image: 'ph-eye',
  presentation: 'ph-monitor',
};

export function TabName({ name }: { name: string }) {
  const p = tabNameParts(name);
  return (
    <span className="stage-tab-name" title={p.full} aria-label={p.full}>
      <span className="stage-tab-head" aria-hidden="true">
        {p.head}
      </span>
      {p.tail ? (
        <span className="stage-tab-tail" aria-hidden="true">
          {p.tail}
        </span>
      ) : null}
    </span>
  );
}

export interface SourceStripProps {
  t: StageT;
  mainId: string;
  tabs: readonly StageTab[];
  view: string;
  live: string;
  onChoose(id: string): void;
  /** The pager and the back-to-teacher button. */
  end?: ReactNode;
}

export function SourceStrip(p: SourceStripProps) {
  const list = useRef<HTMLDivElement>(null);
  const items = stripItems(p.mainId, p.tabs, p.t);
  const busy = p.tabs.some((x) => x.converting);
  useEffect(() => {
    list.current?.querySelector<HTMLElement>('[aria-selected="true"]')?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  }, [p.view]);
  const onKey = (e: KeyboardEvent<HTMLDivElement>) => {
    // No key pressed on the strip reaches the page-flip keys.
    e.stopPropagation();
    const tabs = [...(list.current?.querySelectorAll<HTMLElement>('[role="tab"]') ?? [])];
    const i = tabs.indexOf(document.activeElement as HTMLElement);
    const to = e.key === 'ArrowRight' ? (i + 1) % tabs.length : e.key === 'ArrowLeft' ? (i - 1 + tabs.length) % tabs.length : e.key === 'Home' ? 0 : e.key === 'End' ? tabs.length - 1 : -1;
    if (to >= 0 && tabs[to]) {
      e.preventDefault();
      tabs[to].focus();
    }
  };
  const onWheel = (e: WheelEvent<HTMLDivElement>) => {
    const el = list.current;
    if (!el || el.scrollWidth <= el.clientWidth || Math.abs(e.deltaY) <= Math.abs(e.deltaX)) return;
    const max = el.scrollWidth - el.clientWidth;
    const next = Math.min(max, Math.max(0, el.scrollLeft + e.deltaY));
    // At an edge the page scrolls as usual.
    if (next === el.scrollLeft) return;
    el.scrollLeft = next;
    e.preventDefault();
  };
  return (
    <div className="stage-strip" data-part="source-strip">
      <div ref={list} className="stage-strip-list" role="tablist" aria-label={p.t('stripLabel')} aria-busy={busy || undefined} onKeyDown={onKey} onWheel={onWheel}>
        {items.map((it) => {
          const selected = it.id === p.view;
          return (
            <button
              key={it.id}
              type="button"
              role="tab"
              className="stage-strip-item"
              data-board={it.id}
              data-state={it.state}
              aria-selected={selected}
              aria-busy={it.state === 'busy' || undefined}
              tabIndex={selected ? 0 : -1}
              title={it.tip}
              onClick={(e) => {
                p.onChoose(it.id);
                // A mouse click leaves the focus so that arrow keys flip pages at once.
                if (e.detail > 0) (e.currentTarget as HTMLElement).blur();
              }}
            >
              <Icon name={ICONS[it.kind]} small />
              <TabName name={it.name} />
              {it.suffix ? <span className="stage-strip-suffix">{it.suffix}</span> : null}
              {it.id === p.live ? (
                <span className="stage-strip-live" data-part="live-pill">
                  <Icon name="ph-eye" small />
                  {p.t('stripLive')}
                </span>
              ) : null}
            </button>
          );
        })}
      </div>
      {p.end ? <div className="stage-strip-end">{p.end}</div> : null}
    </div>
  );
}
