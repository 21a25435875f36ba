// The review screen's pure rules: which tabs an audience has, what the
// address may carry, item ids of board pages, when a signed address is asked
// again, how quiz options are tagged and how attendance is counted.

import { matchName, words } from '../logic/names';
import { onFirstUse } from '../logic/on-first-use';

export type ReviewAudience = 'student' | 'staff';
export type ReviewTab = 'students' | 'teachers' | 'board' | 'materials' | 'works' | 'groups' | 'quiz';
export type ArrivalFilter = 'all' | 'on' | 'late' | 'leftEarly' | 'absent';
export type ReviewKind = 'BOARD' | 'MATERIAL' | 'WORKSPACE' | 'GROUP_BOARD' | 'QUIZ';

export const REVIEW_QUERY_MAX = 80;
export const REVIEW_URL_REFRESH_MS = 240_000;
export const RECORD_POLL_MS = 3_000;
export const URL_WAIT_MAX = 20;
export const REVIEW_QUERY_WRITE_MS = 300;
/** A refresh comes at least this long after the last one, and this long before the expiry. */
const URL_REFRESH_MIN_MS = 5_000;
const URL_REFRESH_AHEAD_MS = 30_000;

const STUDENT_TABS: readonly ReviewTab[] = ['board', 'materials', 'works', 'groups', 'quiz'];
const STAFF_TABS: readonly ReviewTab[] = ['students', 'teachers', ...STUDENT_TABS];
const ARRIVALS: readonly ArrivalFilter[] = ['on', 'late', 'leftEarly', 'absent'];

export function tabsFor(audience: ReviewAudience): readonly ReviewTab[] {
  return audience === 'staff' ? STAFF_TABS : STUDENT_TABS;
}

export const defaultTab = (audience: ReviewAudience): ReviewTab => (audience === 'staff' ? 'students' : 'board');

export function tabOrDefault(audience: ReviewAudience, tab: unknown): ReviewTab {
  return tabsFor(audience).includes(tab as ReviewTab) ? (tab as ReviewTab) : defaultTab(audience);
}

const TAB_KINDS: Partial<Record<ReviewTab, ReviewKind>> = {
  board: 'BOARD',
  materials: 'MATERIAL',
  works: 'WORKSPACE',
  groups: 'GROUP_BOARD',
  quiz: 'QUIZ',
};

/** The item kind a tab lists; the people tabs list none. */
export const kindOfTab = (tab: ReviewTab): ReviewKind | null => TAB_KINDS[tab] ?? null;

export interface ReviewSearch {
  tab?: ReviewTab;
  arrival?: Exclude<ArrivalFilter, 'all'>;
  q?: string;
}

const ALL_TABS: readonly ReviewTab[] = STAFF_TABS;

/** The query text as it goes into the address: trimmed-empty is none, else cut to the limit. */
export function queryOut(q: string): string | undefined {
  if (q.trim() === '') return undefined;
  return [...q].slice(0, REVIEW_QUERY_MAX).join('');
}

/** Only the values the screen knows; a hand-typed number or boolean `q` becomes text. */
export function parseReviewSearch(raw: Record<string, unknown>): ReviewSearch {
  const out: ReviewSearch = {};
  if (ALL_TABS.includes(raw.tab as ReviewTab)) out.tab = raw.tab as ReviewTab;
  if (ARRIVALS.includes(raw.arrival as ArrivalFilter)) out.arrival = raw.arrival as ReviewSearch['arrival'];
  const q = raw.q;
  const text = typeof q === 'string' ? q : typeof q === 'number' || typeof q === 'boolean' ? String(q) : undefined;
  const cut = text === undefined ? undefined : queryOut(text);
  if (cut !== undefined) out.q = cut;
  return out;
}

/** The search an address should carry; defaults are left out. */
export function searchOf(audience: ReviewAudience, tab: ReviewTab, arrival: ArrivalFilter, q: string): ReviewSearch {
  const out: ReviewSearch = {};
  if (tab !== defaultTab(audience)) out.tab = tab;
  if (arrival !== 'all') out.arrival = arrival;
  const cut = queryOut(q);
  if (cut !== undefined) out.q = cut;
  return out;
}

/** When to ask for an item's signed address again, ms from now. */
export function urlRefreshDelay(expiresAt: string | null | undefined, now: number): number {
  const at = expiresAt ? Date.parse(expiresAt) : NaN;
  if (!Number.isFinite(at)) return REVIEW_URL_REFRESH_MS;
  return Math.max(URL_REFRESH_MIN_MS, Math.min(REVIEW_URL_REFRESH_MS, at - now - URL_REFRESH_AHEAD_MS));
}

// ---- item ids ---------------------------------------------------------

export type PageKind = 'board' | 'workspace' | 'group' | 'material';
export interface ReviewPageRef {
  kind: PageKind;
  boardId: string;
  pageId: string;
}

const PAGE_ITEM = /^(board|workspace|group|material):([^:]+):([^:]+)$/;
const MATERIAL_ITEM = /^material:([^:]+)$/;

export function pageItemOf(itemId: string): ReviewPageRef | null {
  const m = PAGE_ITEM.exec(itemId);
  return m ? { kind: m[1] as PageKind, boardId: m[2]!, pageId: m[3]! } : null;
}

/** The tab board of a material file item. */
export function materialBoardOf(itemId: string): string | null {
  return MATERIAL_ITEM.exec(itemId)?.[1] ?? null;
}

/** A material page exists only on this machine: never asked for, never uploaded. */
export const isMaterialPage = (itemId: string): boolean => pageItemOf(itemId)?.kind === 'material';

/** A page id that cannot break the grammar (a colon would); null when it would. */
export function materialPageItem(boardId: string, pageId: string): string | null {
  const id = `material:${boardId}:${pageId}`;
  return pageItemOf(id) ? id : null;
}

/** The item id as it travels in a path segment. */
export const itemSegment = (itemId: string): string => encodeURIComponent(itemId);

// ---- quiz -------------------------------------------------------------

export interface QuizOptionView {
  index: number;
  isCorrect?: boolean | null;
}
export interface QuizQuestionView {
  keyVisible: boolean;
  myChoice?: readonly number[] | null;
}
export type OptionTag = 'chose' | 'choseRight' | 'choseWrong' | 'correct';

/** Tags of one option; the key is never assumed: without `keyVisible` only "chose" shows. */
export function optionTags(q: QuizQuestionView, o: QuizOptionView): OptionTag[] {
  const chosen = (q.myChoice ?? []).includes(o.index);
  if (!q.keyVisible) return chosen ? ['chose'] : [];
  if (chosen) return [o.isCorrect ? 'choseRight' : 'choseWrong'];
  return o.isCorrect ? ['correct'] : [];
}

// ---- attendance -------------------------------------------------------

export type Arrival = 'EARLY' | 'ON_TIME' | 'LATE' | 'ABSENT';
export type PersonLabel = 'on' | 'late' | 'absent';

export function personLabelOf(p: { arrival: string; present: boolean }): PersonLabel {
  if (p.arrival === 'ABSENT' || !p.present) return 'absent';
  return p.arrival === 'LATE' ? 'late' : 'on';
}

const collator = onFirstUse(() => new Intl.Collator('vi', { sensitivity: 'base', numeric: true }));

/** A→Z by the given name (the last word), then the full name. */
export function byGivenName(a: string, b: string): number {
  const ga = words(a).at(-1) ?? '';
  const gb = words(b).at(-1) ?? '';
  return collator().compare(ga, gb) || collator().compare(a, b);
}

export interface FilterRow {
  displayName: string;
  arrival: string;
  present: boolean;
  leftEarlyMinutes?: number | null;
}

export function filterRows<R extends FilterRow>(rows: readonly R[], filter: ArrivalFilter, query: string): R[] {
  return rows
    .filter((r) => {
      if (filter === 'leftEarly') return r.leftEarlyMinutes != null;
      return filter === 'all' || personLabelOf(r) === filter;
    })
    .filter((r) => query.trim() === '' || matchName(r.displayName, query))
    .sort((a, b) => byGivenName(a.displayName, b.displayName));
}

/** Present out of the roster (or the class), as a whole percent that never passes 100. */
export function presenceOf(s: { present: number; rosterTotal: number; totalStudents: number }): { den: number; percent: number } {
  const den = s.rosterTotal > 0 ? s.rosterTotal : s.totalStudents;
  const percent = den > 0 ? Math.round((Math.min(s.present, den) / den) * 100) : 0;
  return { den, percent };
}

export interface TimedInterval {
  joinedAt: string;
  leftAt?: string | null;
}

/**
 * Seconds a staff member spent in class. An open interval runs to the last
 * leave when that came after it began, else (rejoined and stayed) to the
 * lesson's end. Null without intervals.
 */
export function staffSecondsOf(intervals: readonly TimedInterval[], lastLeftAt: string | null | undefined, lessonEnd: string | null | undefined): number | null {
  if (intervals.length === 0) return null;
  const lastLeft = lastLeftAt ? Date.parse(lastLeftAt) : NaN;
  const end = lessonEnd ? Date.parse(lessonEnd) : NaN;
  let ms = 0;
  for (const i of intervals) {
    const from = Date.parse(i.joinedAt);
    if (!Number.isFinite(from)) continue;
    const own = i.leftAt ? Date.parse(i.leftAt) : NaN;
    const to = Number.isFinite(own) ? own : Number.isFinite(lastLeft) && lastLeft > from ? lastLeft : end;
    if (Number.isFinite(to) && to > from) ms += to - from;
  }
  return Math.round(ms / 1000);
}

/** Whole minutes between the scheduled start and end; null without both. */
export function planMinutes(start: string | null | undefined, end: string | null | undefined): number | null {
  const a = start ? Date.parse(start) : NaN;
  const b = end ? Date.parse(end) : NaN;
  return Number.isFinite(a) && Number.isFinite(b) && b > a ? Math.floor((b - a) / 60_000) : null;
}

/** The bar's fill, capped at 100 %. */
export const barPercent = (part: number, whole: number): number => (whole > 0 ? Math.min(100, Math.round((part / whole) * 100)) : 0);

/** Host shown for a link material: "YouTube" for its links, else the host without "www."; null when it does not parse. */
export function linkHost(url: string): string | null {
  try {
    const host = new URL(url.trim()).hostname.toLowerCase();
    if (!host) return null;
    if (host === 'youtu.be' || host === 'youtube.com' || host.endsWith('.youtube.com')) return 'YouTube';
    return host.replace(/^www\./, '');
  } catch {
    return null;
  }
}

export type FrameKind = 'image' | 'pdf' | 'link' | 'audio' | 'other';

export function frameKindOf(mime: string | null | undefined): FrameKind {
  const m = (mime ?? '').toLowerCase();
  if (m.startsWith('image/')) return 'image';
  if (m === 'application/pdf') return 'pdf';
  if (m === 'text/uri-list') return 'link';
  if (m.startsWith('audio/')) return 'audio';
  return 'other';
}

// ---- staff quiz figures ------------------------------------------------

export interface QuizRunFigures {
  submitted: number;
  total: number;
  questions: readonly { correctStudents?: number | null }[];
}

/** Right answers over every submitted answer sheet, as a whole percent. */
export function quizRunPercent(r: QuizRunFigures): number {
  const right = r.questions.reduce((n, q) => n + (q.correctStudents ?? 0), 0);
  return Math.round((right / (Math.max(1, r.submitted) * Math.max(1, r.questions.length))) * 100);
}

/** A question's bar colour: green from 70 %, amber from 40 %, else red. */
export const scoreTone = (percent: number): 'good' | 'fair' | 'poor' => (percent >= 70 ? 'good' : percent >= 40 ? 'fair' : 'poor');

export type QuizCell = 'right' | 'wrong' | 'skipped' | 'absent';

/** One student's mark on one question: a skip only counts for a student who answered something. */
export function quizCellOf(answers: readonly { itemNo: number; answered: boolean; correct: boolean }[], itemNo: number): QuizCell {
  if (!answers.some((a) => a.answered)) return 'absent';
  const a = answers.find((x) => x.itemNo === itemNo);
  if (!a || !a.answered) return 'skipped';
  return a.correct ? 'right' : 'wrong';
}
