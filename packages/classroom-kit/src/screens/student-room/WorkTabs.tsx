// The view tabs: the student's work, the teacher's board while it is open,
// and a group's work; one tab stop, Left and Right move round the tabs that
// can be picked. The work tab shows the lock while it is locked, dots mark
// news on a tab not viewed, and the selected board tab says its page and
// whether the teacher leads the view.

import { useRef, type KeyboardEvent } from 'react';
import { Icon } from '../../components/icon';
import type { Lookup } from '../../i18n/language';

export type WorkTab = 'workspace' | 'board' | 'group';

export interface WorkTabsPage {
  /** The count as the board says it ("Slide 4/12"); else n/m. */
  countText?: string | null;
  n: number;
  m: number;
  /** No count at all (the youngest level, a one-page board). */
  noCount?: boolean;
  /** The page's label for the tab's name ("Trang 2/5", the stage's source). */
  label?: string | null;
}

export interface WorkTabsProps {
  active: WorkTab;
  showBoard: boolean;
  boardDot: boolean;
  /** Why the work tab is locked, else null. */
  mineLock: string | null;
  groupTab?: boolean;
  groupDot?: boolean;
  /** Hidden text of the dot telling of news on a group's work, else none. */
  workDot?: string | null;
  page?: WorkTabsPage | null;
  /** The level's "following the teacher" text while the teacher leads the view. */
  following?: string | null;
  /**
   * What the teacher's board says of itself: its page count by the level's
   * rules and its follow state in the level's words; shown on the tab,
   * selected or not, in place of `page` and `following`; the source the
   * stage shows is read out in the selected tab's name.
   */
  boardTab?: { count: string | null; following: string | null; source?: string | null } | null;
  t: Lookup;
  onPick(view: WorkTab): void;
}

function Dot({ text }: { text: string }) {
  return (
    <span className="room-tab-dot" data-part="tab-dot">
      <span className="sr-only">{text}</span>
    </span>
  );
}

export function WorkTabs({ active, showBoard, boardDot, mineLock, groupTab, groupDot, workDot, page, following: leading, boardTab, t, onPick }: WorkTabsProps) {
  const following = boardTab ? boardTab.following : leading;
  const list = useRef<HTMLDivElement>(null);
  const tabs: WorkTab[] = ['workspace', ...(showBoard ? (['board'] as const) : []), ...(groupTab ? (['group'] as const) : [])];
  const onKey = (e: KeyboardEvent) => {
    if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
    e.preventDefault();
    const ring = tabs.filter((v) => !(v === 'workspace' && mineLock));
    if (ring.length < 2) return;
    const at = Math.max(0, ring.indexOf(active));
    const to = ring[(at + (e.key === 'ArrowRight' ? 1 : ring.length - 1)) % ring.length]!;
    onPick(to);
    list.current?.querySelector<HTMLElement>(`[data-tab="${to}"]`)?.focus();
  };
  // News of a group's work goes on the group tab when there is one.
  const workDotOn: WorkTab = groupTab ? 'group' : 'workspace';
  return (
    <div ref={list} role="tablist" aria-label={t('wsTabsName')} className="room-tabs" data-part="work-tabs" onKeyDown={onKey}>
      {tabs.map((v) => {
        const selected = v === active;
        const locked = v === 'workspace' && !!mineLock;
        const label = v === 'workspace' ? t('wsTabMine') : v === 'board' ? t('wsTabBoard') : t('wsTabGroup');
        const count =
          v !== 'board' ? null : boardTab ? boardTab.count : selected && page && !page.noCount ? (page.countText ?? `${page.n}/${page.m}`) : null;
        const name = v === 'board' && selected ? [label, boardTab?.source || page?.label, following].filter(Boolean).join(' · ') : undefined;
        const icon = locked ? 'ph-lock' : v === 'workspace' ? 'ph-book-open' : v === 'board' ? 'ph-graduation-cap' : 'ph-users';
        const dot =
          !selected && v === 'board' && boardDot ? t('wsBoardDot') : !selected && v === workDotOn && workDot ? workDot : v === 'group' && !selected && groupDot ? t('wsGroupDot') : null;
        return (
          <button
            key={v}
            type="button"
            role="tab"
            className="room-tab"
            data-tab={v}
            aria-selected={selected}
            aria-disabled={locked || undefined}
            aria-label={name}
            title={locked ? mineLock! : name}
            tabIndex={selected ? 0 : -1}
            onClick={() => onPick(v)}
          >
            <Icon name={icon} small />
            <span>{label}</span>
            {count ? (
              <span className="room-tab-count" data-part="board-tab-count" aria-hidden="true">
                {count}
              </span>
            ) : null}
            {v === 'board' && boardTab?.following ? (
              <span className="room-tab-follow" data-part="board-tab-follow" aria-hidden="true">
                {boardTab.following}
              </span>
            ) : null}
            {locked ? <span className="sr-only">{mineLock}</span> : null}
            {dot ? <Dot text={dot} /> : null}
          </button>
        );
      })}
    </div>
  );
}
