// Engine notices as toasts in the level's wording, read aloud at the
// youngest level when the board's read-aloud option is on.

import { useCallback } from 'react';
import type { BoardNotice } from '../engine/types';
import type { UiLevel } from './levels';
import { noticeText, SPOKEN_NOTICES } from './notice-text';
import { speak } from './speak';
import { boardLang, type Translate } from './texts';
import { toastOf, type BoardToast } from './toast-of';
import { useLatest } from '../canvas/use-latest';

export interface ToastContext {
  t: Translate;
  level: UiLevel;
  language: string;
  /** The lead teacher's form of address. */
  lead: string;
  /** The board tab is not shown. */
  hidden: boolean;
  /** The board's read-aloud option. */
  readAloud: boolean;
}

/** The toast for a notice in a context: pure, so the wording is tested without a page. */
export function boardToastOf(n: BoardNotice, c: Omit<ToastContext, 'readAloud'>): BoardToast {
  const toast = toastOf(n, c.t, boardLang(c.language));
  const own = noticeText(c.t, c.level, n, c.lead, { hidden: c.hidden });
  if (own !== null) toast.text = own;
  if (c.level === 'G1_2' && SPOKEN_NOTICES.has(n.key)) toast.speak = true;
  return toast;
}

export function useBoardToasts(c: ToastContext, onToast: ((t: BoardToast) => void) | undefined): (n: BoardNotice) => void {
  const ctx = useLatest(c);
  const sink = useLatest(onToast);
  return useCallback(
    (n: BoardNotice) => {
      const toast = boardToastOf(n, ctx.current);
      if (toast.speak && ctx.current.readAloud) speak(toast.text, ctx.current.language);
      sink.current?.(toast);
    },
    [ctx, sink],
  );
}
