// "Xem lại buổi học": the lesson's top bar, the student's summary line, the
// tabs and the open tab's body. Everything is read only; the page renderer
// lives as long as the screen and frees its pictures with it.

import { useEffect, useMemo, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { Button, Icon, Spinner, StatusPill } from '../components/index';
import { useReviewT, type Lookup } from '../i18n/language';
import { clock, SCHOOL_TZ } from '../logic/time';
import { onFirstUse } from '../logic/on-first-use';
import { tabsFor, type ArrivalFilter, type ReviewAudience, type ReviewTab } from './logic';
import { MySessionCard } from './MySessionCard';
import { engineDeps } from './pages/engine-deps';
import { ReviewPageRenderer, type RendererDeps, type ReviewPageSource } from './pages/renderer';
import { FrameContext, RendererContext, type FrameHost } from './ReviewParts';
import { BoardTab, GroupsTab, MaterialsTab, QuizTab, WorksTab } from './ReviewTabs';
import { StaffQuizTab } from './staff/StaffQuiz';
import { StaffGroupsTab, StaffWorksTab, type RosterName } from './staff/StaffWorks';
import type { MySession, ReviewHeader, TabStates } from './types';
import './review.css';

export interface ReviewScreenProps {
  audience: ReviewAudience;
  header: ReviewHeader;
  building?: boolean;
  me?: MySession | null;
  tabData: TabStates;
  onNeedTab(tab: ReviewTab): void;
  onRetryTab(tab: ReviewTab): void;
  watermark?: string | null;
  onBack(): void;
  onViewItem(itemId: string): void;
  onUrlBroken?(itemId: string): void;
  onOpenLink?(url: string): void;
  openState?: 'busy' | 'error' | null;
  onRetryOpen?(): void;
  openWorkId?: string | null;
  onOpenWork?(id: string): void;
  onCloseWork?(): void;
  pageSource?: ReviewPageSource | null;
  /** The renderer's engine and exporter; tests give their own. */
  rendererDeps?: RendererDeps;
  tab: ReviewTab;
  onTab(tab: ReviewTab): void;
  initialFilter?: ArrivalFilter;
  onFilter?(f: ArrivalFilter): void;
  initialQuery?: string;
  onQuery?(q: string): void;
  /** The subject's age band; the youngest (LITTLE) get a shorter, larger summary. */
  ageBand?: string | null;
  /** Staff panels (summary card, people tabs), drawn by the staff view. */
  staffPanel?: (tab: ReviewTab) => ReactNode;
  staffSummary?: ReactNode;
  /** A tab's own label (the teachers tab counts its staff). */
  tabLabel?: (tab: ReviewTab) => string | null | undefined;
  /** Staff: every student of the lesson, for the works grid. */
  roster?: readonly RosterName[];
}

const TAB_KEYS: Record<ReviewAudience, Record<ReviewTab, string>> = {
  student: { board: 'tabBoard', materials: 'tabMaterials', works: 'tabMine', groups: 'tabGroup', quiz: 'tabQuiz', students: 'tabStudents', teachers: 'tabTeachers' },
  staff: { students: 'tabStudents', teachers: 'tabTeachers', board: 'tabBoard', materials: 'tabMaterials', works: 'tabWorks', groups: 'tabGroups', quiz: 'tabQuizzes' },
};
const TAB_ICONS: Record<ReviewTab, string> = {
  board: 'ph-pencil-simple',
  materials: 'ph-book-open',
  works: 'ph-user',
  groups: 'ph-users',
  quiz: 'ph-question',
  students: 'ph-graduation-cap',
  teachers: 'ph-user',
};

const dateFmt = onFirstUse(() => new Intl.DateTimeFormat('en-GB', { timeZone: SCHOOL_TZ, day: '2-digit', month: '2-digit', year: 'numeric' }));
const msOf = (iso: string | null | undefined) => {
  const ms = iso ? Date.parse(iso) : NaN;
  return Number.isFinite(ms) ? ms : null;
};

/** "Toán · 3A · 05/11/2026 · 08:00–08:45". */
export function reviewTitleLine(h: ReviewHeader): string {
  const start = msOf(h.scheduledStart ?? h.startedAt);
  const end = msOf(h.scheduledEnd ?? h.endedAt);
  const parts = [h.subjectName, h.className];
  if (start !== null) parts.push(dateFmt().format(start));
  parts.push(`${start !== null ? clock(start) : '—'}–${end !== null ? clock(end) : '—'}`);
  return parts.filter(Boolean).join(' · ');
}

/** "Cô Nguyễn Thị Lan": the lesson's way of addressing its teacher. */
export function teacherLine(t: Lookup, h: ReviewHeader): string | null {
  if (!h.teacherName) return null;
  const title = h.teacherGender === 'FEMALE' ? t('teacherF') : h.teacherGender === 'MALE' ? t('teacherM') : t('teacherAny');
  return `${title} ${h.teacherName}`;
}

function TabBar({ tabs, tab, onTab, audience, label }: { tabs: readonly ReviewTab[]; tab: ReviewTab; onTab: (t: ReviewTab) => void; audience: ReviewAudience; label?: ReviewScreenProps['tabLabel'] }) {
  const t = useReviewT();
  const list = useRef<HTMLDivElement>(null);
  const go = (next: ReviewTab) => {
    onTab(next);
    requestAnimationFrame(() => list.current?.querySelector<HTMLElement>(`[data-tab="${next}"]`)?.focus());
  };
  const onKey = (e: KeyboardEvent) => {
    const i = tabs.indexOf(tab);
    const to = e.key === 'ArrowRight' ? (i + 1) % tabs.length : e.key === 'ArrowLeft' ? (i - 1 + tabs.length) % tabs.length : e.key === 'Home' ? 0 : e.key === 'End' ? tabs.length - 1 : -1;
    if (to < 0) return;
    e.preventDefault();
    go(tabs[to]!);
  };
  return (
    <div ref={list} className="rv-tabs" role="tablist" aria-label={t('tabsLabel')} onKeyDown={onKey}>
      {tabs.map((x) => (
        <button
          key={x}
          type="button"
          role="tab"
          id={`rv-tab-${x}`}
          data-tab={x}
          aria-selected={x === tab}
          aria-controls="rv-panel"
          tabIndex={x === tab ? 0 : -1}
          className="kit-tab rv-tab"
          onClick={() => onTab(x)}
        >
          <Icon name={TAB_ICONS[x]} small />
          <span>{label?.(x) ?? t(TAB_KEYS[audience][x])}</span>
        </button>
      ))}
    </div>
  );
}

function TabBody({ p }: { p: ReviewScreenProps }) {
  const t = useReviewT();
  if (p.staffPanel && (p.tab === 'students' || p.tab === 'teachers')) return <>{p.staffPanel(p.tab)}</>;
  const state = p.tabData[p.tab] ?? { state: 'loading' as const };
  if (state.state === 'idle' || state.state === 'loading') {
    return (
      <p className="rv-frame-note" role="status" data-part="review-tab-loading">
        <Spinner /> {t('loading')}
      </p>
    );
  }
  if (state.state === 'forbidden') {
    return (
      <div className="rv-frame-note" data-part="review-tab-forbidden">
        <Icon name="ph-lock" />
        <p>{t('forbidden')}</p>
      </div>
    );
  }
  if (state.state === 'error') {
    return (
      <div className="rv-frame-note" data-part="review-tab-error">
        <p>{t('loadFail')}</p>
        <Button variant="primary" icon="ph-arrow-clockwise" onClick={() => p.onRetryTab(p.tab)}>
          {t('retry')}
        </Button>
      </div>
    );
  }
  const data = state.data;
  switch (p.tab) {
    case 'board':
      return <BoardTab data={data} />;
    case 'materials':
      return <MaterialsTab data={data} staff={p.audience === 'staff'} />;
    case 'works':
      if (p.audience === 'staff') return <StaffWorksTab data={data} roster={p.roster ?? []} openWorkId={p.openWorkId} onOpenWork={p.onOpenWork} onCloseWork={p.onCloseWork} />;
      return <WorksTab data={data} openWorkId={p.onOpenWork ? (p.openWorkId ?? null) : undefined} onOpenWork={p.onOpenWork} onCloseWork={p.onCloseWork} />;
    case 'groups':
      return p.audience === 'staff' ? <StaffGroupsTab data={data} /> : <GroupsTab data={data} />;
    case 'quiz':
      return p.audience === 'staff' ? <StaffQuizTab data={data} /> : <QuizTab data={data} participated={p.me?.participated ?? true} />;
    default:
      return null;
  }
}

/** One renderer per page source, kept across a remount within the same turn. */
function useRenderer(source: ReviewPageSource | null | undefined, deps: RendererDeps): ReviewPageRenderer | null {
  const renderer = useMemo(() => (source ? new ReviewPageRenderer(source, deps) : null), [source, deps]);
  useEffect(() => {
    if (!renderer) return;
    renderer.retain();
    return () => renderer.release();
  }, [renderer]);
  return renderer;
}

export function ReviewScreen(p: ReviewScreenProps) {
  const t = useReviewT();
  const tabs = tabsFor(p.audience);
  const renderer = useRenderer(p.pageSource, p.rendererDeps ?? engineDeps);
  const { onNeedTab, tab } = p;
  useEffect(() => onNeedTab(tab), [onNeedTab, tab]);
  const title = useRef<HTMLHeadingElement>(null);
  useEffect(() => {
    // Focus lost on arrival goes to the lesson's title, so it is announced.
    if (document.activeElement === document.body || document.activeElement === null) title.current?.focus();
  }, []);
  const host: FrameHost = useMemo(
    () => ({ onViewItem: p.onViewItem, onUrlBroken: p.onUrlBroken, onOpenLink: p.onOpenLink, watermark: p.watermark, staff: p.audience === 'staff' }),
    [p.onViewItem, p.onUrlBroken, p.onOpenLink, p.watermark, p.audience],
  );
  const h = p.header;
  const teacher = teacherLine(t, h);
  const pill = p.building || h.status === 'BUILDING' ? null : h.status === 'ABNORMAL' ? t('abnormal') : t('done');
  return (
    <div className="rv-screen" data-part="review-screen" data-audience={p.audience}>
      <header className="rv-bar">
        <Button variant="ghost" icon="ph-arrow-left" data-part="review-back" onClick={p.onBack}>
          {t('back')}
        </Button>
        <div className="rv-heading">
          <h1 ref={title} tabIndex={-1} data-part="review-title">
            {reviewTitleLine(h)}
          </h1>
          {teacher ? <p data-part="review-teacher">{teacher}</p> : null}
        </div>
        {pill ? (
          <StatusPill tone={h.status === 'ABNORMAL' ? 'warning' : 'success'} icon={h.status === 'ABNORMAL' ? 'ph-warning' : 'ph-check-circle'}>
            {pill}
          </StatusPill>
        ) : null}
      </header>
      {p.audience === 'student' ? <MySessionCard me={p.building ? null : (p.me ?? null)} header={h} little={p.ageBand === 'LITTLE'} /> : p.staffSummary}
      <TabBar tabs={tabs} tab={p.tab} onTab={p.onTab} audience={p.audience} label={p.tabLabel} />
      <RendererContext.Provider value={renderer}>
        <FrameContext.Provider value={host}>
          <main id="rv-panel" className="rv-panel" role="tabpanel" aria-labelledby={`rv-tab-${p.tab}`} data-tab={p.tab} onContextMenu={(e) => e.preventDefault()}>
            <span id="rv-panel-mark" className="rv-panel-mark" aria-hidden="true" />
            {p.openState === 'busy' ? (
              <p className="rv-banner" role="status" data-part="review-open-state" data-state="busy">
                <Spinner small /> {t('linkRenew')}
              </p>
            ) : p.openState === 'error' ? (
              <div className="rv-banner" role="alert" data-part="review-open-state" data-state="error">
                <span>{t('openFail')}</span>
                <Button variant="secondary" onClick={p.onRetryOpen}>
                  {t('retry')}
                </Button>
              </div>
            ) : null}
            <TabBody p={p} />
          </main>
        </FrameContext.Provider>
      </RendererContext.Provider>
    </div>
  );
}

export interface ReviewPendingProps {
  audience: ReviewAudience;
  state: 'loading' | 'error';
  title?: string | null;
  onRetry(): void;
  onBack(): void;
  initialTab?: ReviewTab;
}

/** The frame while the head loads, or when it failed. */
export function ReviewPending(p: ReviewPendingProps) {
  const t = useReviewT();
  return (
    <div className="rv-screen" data-part="review-pending" data-state={p.state}>
      <header className="rv-bar">
        <Button variant="ghost" icon="ph-arrow-left" onClick={p.onBack}>
          {t('back')}
        </Button>
        <div className="rv-heading">
          <h1>{p.title || t('reviewTitle')}</h1>
        </div>
      </header>
      <main className="rv-panel">
        {p.state === 'loading' ? (
          <p className="rv-frame-note" role="status">
            <Spinner /> {t('loading')}
          </p>
        ) : (
          <div className="rv-frame-note" role="alert">
            <p>{t('loadFail')}</p>
            <Button variant="primary" icon="ph-arrow-clockwise" onClick={p.onRetry}>
              {t('retry')}
            </Button>
          </div>
        )}
      </main>
    </div>
  );
}

/** The refusal: this account may not see this lesson. */
export function ReviewDenied({ onBack, header }: { onBack(): void; header?: ReactNode }) {
  const t = useReviewT();
  return (
    <div className="rv-screen" data-part="review-denied">
      {header}
      <main className="rv-denied">
        <Icon name="ph-lock" />
        <h1>{t('reviewTitle')}</h1>
        <h2>{t('forbidden')}</h2>
        <p>{t('forbiddenText')}</p>
        <Button variant="primary" onClick={onBack}>
          {t('backHome')}
        </Button>
      </main>
    </div>
  );
}
