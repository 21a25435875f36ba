// A slide card's picture. A PDF page is drawn here at 320 px into an object
// address, keyed by document and page so that a re-signed address draws
// nothing again, and revoked when the page changes or the card goes; a
// drawing failure leaves no picture. Other addresses are shown as they are.

import { useEffect, useRef, useState } from 'react';
import { pdfPageKey } from '../pdf/urls';

export type DrawPdfPage = (url: string, width: number) => Promise<Blob>;

export const CARD_THUMB_WIDTH = 320;

const drawShared: DrawPdfPage = async (url, width) => (await import('../pdf/shared')).pdfPageBlob(url, width);

export function useCardThumb(url: string | null, draw: DrawPdfPage = drawShared): string | null {
  const key = url ? pdfPageKey(url) : null;
  const [made, setMade] = useState<{ key: string; src: string } | null>(null);
  const latest = useRef(url);
  latest.current = url;
  useEffect(() => {
    if (!key || !latest.current) return;
    let live = true;
    let src: string | null = null;
    draw(latest.current, CARD_THUMB_WIDTH).then(
      (blob) => {
        if (!live) return;
        src = URL.createObjectURL(blob);
        setMade({ key, src });
      },
      () => {},
    );
    return () => {
      live = false;
      if (src) URL.revokeObjectURL(src);
      setMade(null);
    };
  }, [key, draw]);
  if (!url) return null;
  if (!key) return url;
  return made?.key === key ? made.src : null;
}

/** The second ask of a solution page's slide picture, when the first had none. */
export const LINK_THUMB_RETRY_MS = 2_000;

/**
 * A solution page's slide picture: the link's own when it has one, else the
 * school's answer for the page, asked once more 2 s later when it had none.
 */
export function useLinkThumb(pageId: string | null, known: string | null, ask: (pageId: string) => Promise<string | null>): string | null {
  const [asked, setAsked] = useState<{ pageId: string; url: string } | null>(null);
  useEffect(() => {
    if (!pageId || known) return;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const once = async (again: boolean) => {
      const url = await ask(pageId).catch(() => null);
      if (!live) return;
      if (url) setAsked({ pageId, url });
      else if (again) timer = setTimeout(() => void once(false), LINK_THUMB_RETRY_MS);
    };
    void once(true);
    return () => {
      live = false;
      if (timer) clearTimeout(timer);
    };
  }, [pageId, known, ask]);
  if (known) return known;
  return asked && asked.pageId === pageId ? asked.url : null;
}
