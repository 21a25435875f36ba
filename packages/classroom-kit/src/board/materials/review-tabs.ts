// The legacy review's tab strip in data: a tab per board, and how a material
// tab pages (slides for presentations, guessed from the file name when the
// server does not say the kind).

export interface ReviewTab {
  boardId: string;
  kind: 'board' | 'material';
  /** Empty for the board. */
  title: string;
  materialKind: string | null;
  pageCount: number;
  /** Staff only: hidden from students when the lesson ended. */
  endHidden: boolean;
}

const SLIDE_KINDS = new Set(['pptx', 'ppt']);
const SLIDE_FILE = /\.(pptx?|key|odp)$/i;

/** A presentation pages as slides. */
export function pagesAsSlides(tab: Pick<ReviewTab, 'materialKind' | 'title'>): boolean {
  if (tab.materialKind) return SLIDE_KINDS.has(tab.materialKind);
  return SLIDE_FILE.test(tab.title);
}

/** The tab after (or before) the given one, wrapping. */
export function stepTab(tabs: readonly ReviewTab[], activeId: string, step: 1 | -1): ReviewTab | null {
  const i = tabs.findIndex((t) => t.boardId === activeId);
  if (i < 0 || tabs.length === 0) return null;
  return tabs[(i + step + tabs.length) % tabs.length]!;
}
