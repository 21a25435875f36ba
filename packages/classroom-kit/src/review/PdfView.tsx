// The materials tab's PDF: every page in a vertical list, drawn from the
// shared page cache only while near the scrolled area and released when it
// leaves. The file is never put in a frame and offers no download.

import { useEffect, useRef, useState, type RefObject } from 'react';
import { Spinner } from '../components/spinner';
import { useReviewT } from '../i18n/language';
import { pdfInfo, renderPdfPage } from '../board/pdf/shared';
import { pdfViewCanvasSize, pdfViewKey, pdfViewPageUrl } from './pdf-view-size';

export interface PdfViewSource {
  info(url: string): Promise<{ pages: number; ratio: number }>;
  render(url: string): Promise<CanvasImageSource & { width: number; height: number }>;
}

const sharedSource: PdfViewSource = { info: pdfInfo, render: (url) => renderPdfPage(url) };

export interface PdfViewProps {
  url: string;
  /** Where pages come from; the shared cache unless a test gives its own. */
  source?: PdfViewSource;
}

type Info = { pages: number; ratio: number } | 'fail' | null;

export function PdfView({ url, source = sharedSource }: PdfViewProps) {
  const t = useReviewT();
  const key = pdfViewKey(url);
  const latest = useRef(url);
  latest.current = url;
  const list = useRef<HTMLDivElement>(null);
  const [info, setInfo] = useState<Info>(null);

  useEffect(() => {
    let live = true;
    setInfo(null);
    source.info(latest.current).then(
      (i) => live && setInfo(i.pages > 0 ? i : 'fail'),
      () => live && setInfo('fail'),
    );
    return () => {
      live = false;
    };
  }, [key, source]);

  if (info === null) {
    return (
      <div className="pdf-view" data-part="pdf-view" data-state="loading" role="status">
        <Spinner /> <span>{t('preparing')}</span>
      </div>
    );
  }
  if (info === 'fail') {
    return (
      <div className="pdf-view" data-part="pdf-view" data-state="fail">
        {t('noPreview')}
      </div>
    );
  }
  return (
    <div className="pdf-view" data-part="pdf-view" data-state="ready" data-pages={info.pages} ref={list} style={{ overflowY: 'auto', height: '100%' }}>
      {Array.from({ length: info.pages }, (_, i) => (
        <PdfViewPage key={`${key}#${i + 1}`} url={pdfViewPageUrl(url, i + 1)} n={i + 1} ratio={info.ratio} list={list} source={source} failText={t('pageFail')} />
      ))}
    </div>
  );
}

function useNear(box: RefObject<HTMLElement | null>, list: RefObject<HTMLElement | null>): boolean {
  const [near, setNear] = useState(typeof IntersectionObserver === 'undefined');
  useEffect(() => {
    const el = box.current;
    if (!el || typeof IntersectionObserver === 'undefined') return;
    const io = new IntersectionObserver((entries) => setNear(entries[entries.length - 1]!.isIntersecting), { root: list.current, rootMargin: '50% 0px' });
    io.observe(el);
    return () => io.disconnect();
  }, [box, list]);
  return near;
}

function PdfViewPage({ url, n, ratio, list, source, failText }: { url: string; n: number; ratio: number; list: RefObject<HTMLElement | null>; source: PdfViewSource; failText: string }) {
  const box = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const near = useNear(box, list);
  const [own, setOwn] = useState<number | null>(null);
  const [state, setState] = useState<'idle' | 'drawn' | 'fail'>('idle');

  useEffect(() => {
    const c = canvas.current;
    if (!near || !c) return;
    let live = true;
    source.render(url).then(
      (image) => {
        if (!live || !box.current) return;
        setOwn(image.width / image.height);
        const size = pdfViewCanvasSize(box.current.clientWidth, globalThis.devicePixelRatio ?? 1, image);
        c.width = size.width;
        c.height = size.height;
        c.getContext('2d')?.drawImage(image, 0, 0, size.width, size.height);
        setState('drawn');
      },
      () => live && setState('fail'),
    );
    return () => {
      live = false;
      // Out of the near zone, or another address: the screen copy goes; the cache keeps the page.
      c.width = 0;
      c.height = 0;
      setState('idle');
    };
  }, [near, url, source]);

  return (
    <div ref={box} className="pdf-view-page" data-page={n} data-state={state} style={{ aspectRatio: String(own ?? ratio), position: 'relative', width: '100%' }}>
      <canvas ref={canvas} width={0} height={0} style={{ width: '100%', height: '100%', display: state === 'fail' ? 'none' : 'block' }} />
      {state === 'fail' ? <p data-part="page-fail">{failText}</p> : null}
    </div>
  );
}
