// Parts every review tab shares: the page renderer of the screen, the hooks
// that draw a page here when the server has none, the page strip with its
// large view, and the frame that shows one item read only.

import { createContext, useContext, useEffect, useRef, useState, type ReactNode } from 'react';
import { Button, Icon, Spinner, StatusPill } from '../components/index';
import { Watermark } from '../components/RoomFocus';
import { useReviewT, type Lookup } from '../i18n/language';
import { frameKindOf, linkHost, materialBoardOf, materialPageItem, pageItemOf, isMaterialPage } from './logic';
import type { ReviewPageRenderer } from './pages/renderer';
import { PdfView } from './PdfView';
import { downloadBlob } from '../board/screens/export-png';
import type { ReviewItem, ReviewQuizRun } from './types';

export const RendererContext = createContext<ReviewPageRenderer | null>(null);

/** What the frames tell the screen. */
export interface FrameHost {
  onViewItem(itemId: string): void;
  /** The item's address stopped working (an expired file): ask again. */
  onUrlBroken?(itemId: string): void;
  onOpenLink?(url: string): void;
  watermark?: string | null;
  /** Staff: board pages can be saved as pictures. */
  staff?: boolean;
}
export const FrameContext = createContext<FrameHost>({ onViewItem: () => undefined });

/**
 * The page drawn on this machine: undefined while drawing (or when it does
 * not apply), null when it could not be drawn, else its blob address.
 */
export function useLocalPage(item: ReviewItem | null, urgent: boolean, enabled = true): string | null | undefined {
  const renderer = useContext(RendererContext);
  const applies = !!renderer && !!item && !item.reviewUrl && !!pageItemOf(item.id) && enabled;
  const id = item?.id ?? '';
  const [drawn, setDrawn] = useState<{ id: string; url: string | null } | null>(null);
  useEffect(() => {
    if (!applies || !renderer) return;
    let live = true;
    void renderer.image(id, urgent).then((url) => live && setDrawn({ id, url }));
    return () => {
      live = false;
    };
  }, [applies, renderer, id, urgent]);
  if (!applies) return undefined;
  if (drawn?.id === id) return drawn.url;
  return renderer?.peek(id);
}

/** A PDF or picture material's pages on its tab board, as items titled "Trang n"; undefined while it opens, null when not so. */
export function useMaterialPages(item: ReviewItem | null, pageTitle: (n: number) => string): ReviewItem[] | null | undefined {
  const renderer = useContext(RendererContext);
  const board = item ? materialBoardOf(item.id) : null;
  const kind = frameKindOf(item?.mime);
  const applies = !!renderer && !!board && (kind === 'pdf' || kind === 'image');
  const [pages, setPages] = useState<{ board: string; list: { id: string }[] | null } | null>(null);
  useEffect(() => {
    if (!applies || !renderer || !board) return;
    let live = true;
    void renderer.boardPages(board).then((list) => live && setPages({ board, list }));
    return () => {
      live = false;
    };
  }, [applies, renderer, board]);
  if (!applies || !board) return null;
  if (pages?.board !== board) return undefined;
  if (!pages.list || pages.list.length === 0) return null;
  return pages.list.flatMap((p, i) => {
    const id = materialPageItem(board, p.id);
    return id ? [{ id, kind: 'MATERIAL', title: pageTitle(i + 1), mime: 'image/png', reviewUrl: null }] : [];
  });
}

/** The title a strip shows: the server's own numbering in the lesson's language, else the item's title. */
export function itemTitle(t: Lookup, item: ReviewItem): string {
  const seq = item.defaultTitleSeq;
  if (seq != null && seq > 0) {
    if (item.kind === 'BOARD' || item.kind === 'WORKSPACE' || item.kind === 'QUIZ') return t('page', { n: seq });
    if (item.kind === 'GROUP_BOARD') return t('work', { n: seq });
  }
  return item.title;
}

/** True once the element has come into view. */
function useSeen(ref: React.RefObject<Element | null>): boolean {
  const [seen, setSeen] = useState(false);
  useEffect(() => {
    const el = ref.current;
    if (seen || !el) return;
    if (typeof IntersectionObserver === 'undefined') return setSeen(true);
    const io = new IntersectionObserver((es) => es.some((e) => e.isIntersecting) && setSeen(true));
    io.observe(el);
    return () => io.disconnect();
  }, [ref, seen]);
  return seen;
}

export function Thumb({ item, title }: { item: ReviewItem; title: string }) {
  const cell = useRef<HTMLSpanElement>(null);
  const seen = useSeen(cell);
  const local = useLocalPage(item, false, seen);
  const renderer = useContext(RendererContext);
  const src = item.reviewUrl && frameKindOf(item.mime) === 'image' ? item.reviewUrl : (local ?? renderer?.peek(item.id));
  return (
    <span ref={cell} className="rv-thumb" data-part="review-thumb" data-state={src ? 'ready' : 'none'}>
      {src ? <img src={src} alt="" draggable={false} /> : <Icon name="ph-eye" />}
      <span className="rv-thumb-title">{title}</span>
    </span>
  );
}

/** Staff: the page on view saved as "bang-trang-n.png", once its picture exists. */
function SavePage({ item, n }: { item: ReviewItem; n: number }) {
  const t = useReviewT();
  const renderer = useContext(RendererContext);
  const local = useLocalPage(item, true);
  const src = item.reviewUrl ?? local ?? renderer?.peek(item.id) ?? null;
  const [failed, setFailed] = useState(false);
  const save = async () => {
    setFailed(false);
    try {
      const res = await fetch(src!);
      if (!res.ok) throw new Error(String(res.status));
      downloadBlob(await res.blob(), `bang-trang-${n}.png`);
    } catch {
      setFailed(true);
    }
  };
  return (
    <>
      <Button variant="secondary" icon="ph-download-simple" disabled={!src} data-part="review-save-page" onClick={() => void save()}>
        {t('savePage')}
      </Button>
      {failed ? <span className="rv-note" role="alert">{t('saveFail')}</span> : null}
    </>
  );
}

export interface PageStripProps {
  items: readonly ReviewItem[];
  caption?: ReactNode;
  /** Titles of pages the strip made itself (material pages). */
  titleOf?: (item: ReviewItem, i: number) => string;
  empty?: ReactNode;
}

/** Thumbnails of the pages and the selected one large, with its title, "Chỉ xem" and i/n. */
export function PageStrip({ items, caption, titleOf, empty }: PageStripProps) {
  const t = useReviewT();
  const host = useContext(FrameContext);
  const [at, setAt] = useState(0);
  const i = Math.min(at, Math.max(0, items.length - 1));
  const current = items[i];
  if (!current) return <p className="rv-empty">{empty}</p>;
  const title = (it: ReviewItem, k: number) => titleOf?.(it, k) ?? itemTitle(t, it);
  return (
    <div className="rv-strip-view" data-part="review-strip">
      <ol className="rv-strip" aria-label={t('tabsLabel')}>
        {items.map((it, k) => (
          <li key={it.id}>
            <button type="button" className="rv-strip-cell" aria-current={k === i ? 'true' : undefined} data-item={it.id} onClick={() => setAt(k)}>
              <Thumb item={it} title={title(it, k)} />
            </button>
          </li>
        ))}
      </ol>
      <section className="rv-large" data-part="review-large" data-item={current.id}>
        <header className="rv-large-head">
          <h2>{title(current, i)}</h2>
          {caption ? <span className="rv-caption">{caption}</span> : null}
          <StatusPill icon="ph-eye">{t('viewOnly')}</StatusPill>
          <span className="rv-pos" data-part="review-pos">
            {t('stripPos', { i: i + 1, n: items.length })}
          </span>
          {host.staff && current.kind === 'BOARD' ? <SavePage item={current} n={current.defaultTitleSeq ?? i + 1} /> : null}
        </header>
        <ReviewFrame item={current} />
      </section>
    </div>
  );
}

function Preparing() {
  const t = useReviewT();
  return (
    <div className="rv-frame-note" data-part="review-preparing" role="status">
      <Spinner /> <span>{t('preparing')}</span>
    </div>
  );
}

function AudioFrame({ item, url }: { item: ReviewItem; url: string }) {
  const t = useReviewT();
  const host = useContext(FrameContext);
  const audio = useRef<HTMLAudioElement>(null);
  const [src, setSrc] = useState(url);
  const [failed, setFailed] = useState(false);
  const resume = useRef<{ at: number; playing: boolean } | null>(null);
  const latest = useRef(url);
  latest.current = url;
  // A new address while the file plays is taken only when the old one fails.
  useEffect(() => {
    if (resume.current && url !== src) setSrc(url);
  }, [url, src]);
  const onError = () => {
    const el = audio.current;
    if (!el) return;
    if (resume.current && latest.current === src) return setFailed(true);
    resume.current = { at: el.currentTime, playing: !el.paused || el.autoplay };
    if (latest.current !== src) setSrc(latest.current);
    else host.onUrlBroken?.(item.id);
  };
  const onLoaded = () => {
    const el = audio.current;
    const r = resume.current;
    if (!el || !r) return;
    resume.current = null;
    el.currentTime = r.at;
    if (r.playing) void el.play().catch(() => undefined);
  };
  if (failed) return <p className="rv-frame-note">{t('audioFail')}</p>;
  return (
    <audio
      ref={audio}
      className="rv-audio"
      data-part="review-audio"
      src={src}
      controls
      controlsList="nodownload noplaybackrate"
      onError={onError}
      onLoadedMetadata={onLoaded}
    />
  );
}

function LinkFrame({ url }: { url: string }) {
  const t = useReviewT();
  const host = useContext(FrameContext);
  const name = linkHost(url);
  if (!name) return <p className="rv-frame-note">{t('linkBad')}</p>;
  return (
    <div className="rv-frame-note" data-part="review-link">
      <p>{t('linkNote', { host: name })}</p>
      <Button variant="primary" icon="ph-arrow-right" onClick={() => host.onOpenLink?.(url)}>
        {t('openLink')}
      </Button>
    </div>
  );
}

function FrameBody({ item }: { item: ReviewItem }) {
  const t = useReviewT();
  const local = useLocalPage(item, true);
  const url = item.reviewUrl ?? null;
  const isPage = !!pageItemOf(item.id);
  if (!url) {
    if (isPage && local === null) return <p className="rv-frame-note">{t('boardShotFail')}</p>;
    if (isPage && local) return <img className="rv-image" data-part="review-image" data-local="" src={local} alt="" draggable={false} />;
    return <Preparing />;
  }
  switch (frameKindOf(item.mime)) {
    case 'image':
      return <img className="rv-image" data-part="review-image" src={url} alt="" draggable={false} />;
    case 'pdf':
      return <PdfView url={url} />;
    case 'link':
      return <LinkFrame url={url} />;
    case 'audio':
      return <AudioFrame item={item} url={url} />;
    default:
      return <p className="rv-frame-note">{t('noPreview')}</p>;
  }
}

/** One item on view: reported as such (material pages exist only here), watermarked, no context menu. */
export function ReviewFrame({ item }: { item: ReviewItem }) {
  const host = useContext(FrameContext);
  const { onViewItem } = host;
  useEffect(() => {
    if (!isMaterialPage(item.id)) onViewItem(item.id);
  }, [item.id, onViewItem]);
  return (
    <div className="rv-frame" data-part="review-frame" onContextMenu={(e) => e.preventDefault()}>
      <FrameBody item={item} />
      <Watermark text={host.watermark} />
    </div>
  );
}

// The quiz run a tab shows (the first until another is picked) and, when
// the class ran the quiz more than once, the buttons that pick a run.
export function useQuizRunPicker(runs: readonly ReviewQuizRun[]): { run: ReviewQuizRun | undefined; picker: ReactNode } {
  const t = useReviewT();
  const [selected, setSelected] = useState(0);
  const run: ReviewQuizRun | undefined = runs[Math.min(selected, runs.length - 1)];
  const picker =
    runs.length > 1 ? (
      <div className="rv-rounds" role="group">
        {runs.map((r, i) => (
          <Button key={r.quizRunId} variant={r === run ? 'primary' : 'secondary'} aria-pressed={r === run} onClick={() => setSelected(i)}>
            {t('quizRun', { n: i + 1 })}
          </Button>
        ))}
      </div>
    ) : null;
  return { run, picker };
}
