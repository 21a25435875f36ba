// Effects of the student board screen that talk to the room: the user on
// stage, the board tab's info, the engine handle, keyboard shortcuts and
// the PNG export.

import { useCallback, useEffect, useRef } from 'react';
import type { BoardEngine } from '../engine/engine';
import type { EngineState } from '../engine/types';
import { boardHotkey } from '../input/hotkeys';
import type { InputEngine } from '../input/engine-port';
import { followsLockedLead } from '../viewui/view-port';
import { useLatest } from '../canvas/use-latest';
import { canvasText } from '../canvas/texts';
import type { RoomLanguage } from '../../i18n/language';
import type { BoardSource, BoardViewInfo } from './board-props';
import { exportPng } from '../export/export';
import { downloadBlob, EXPORT_IMAGE_WAIT_MS, ExportGuard } from './export-png';
import type { Translate } from './texts';
import { nextToastSeq, type BoardToast } from './toast-of';

/** The board tab's info, or null when the board is closed or has no pages. */
export function viewInfoOf(s: EngineState, engine: Pick<BoardEngine, 'pagePosition'>, source?: BoardSource | null): BoardViewInfo | null {
  const live = s.pages.filter((p) => !p.deleted);
  if (s.closed || live.length === 0) return null;
  const info: BoardViewInfo = {
    n: engine.pagePosition(s.viewPageId),
    m: live.length,
    following: followsLockedLead(s.viewUi) || s.viewLocked,
    readAloud: s.options.readAloud,
  };
  if (source) {
    info.source = source.kind;
    if (source.countText) info.countText = source.countText;
  }
  return info;
}

const sameInfo = (a: BoardViewInfo | null, b: BoardViewInfo | null) => JSON.stringify(a) === JSON.stringify(b);

export function useRoomReports(
  engine: BoardEngine,
  s: EngineState,
  o: { source?: BoardSource | null; onViewInfo?: (i: BoardViewInfo | null) => void; onStage?: (uid: string | null) => void; onEngine?: (e: BoardEngine | null) => void },
): void {
  const cb = useLatest(o);
  const info = viewInfoOf(s, engine, o.source);
  const last = useRef<BoardViewInfo | null | undefined>(undefined);
  useEffect(() => {
    if (last.current !== undefined && sameInfo(last.current, info)) return;
    last.current = info;
    cb.current.onViewInfo?.(info);
  });
  useEffect(() => () => cb.current.onViewInfo?.(null), [cb]);

  const stage = s.perm.stage || null;
  useEffect(() => cb.current.onStage?.(stage), [stage, cb]);

  useEffect(() => {
    cb.current.onEngine?.(engine);
    return () => cb.current.onEngine?.(null);
  }, [engine, cb]);
}

/** Board shortcuts on the document while `on`. */
export function useBoardKeys(engine: BoardEngine, on: boolean): void {
  useEffect(() => {
    if (!on) return;
    const key = (e: KeyboardEvent) => {
      if (boardHotkey(e, engine as unknown as InputEngine, { laser: engine.getState().canLaser })) e.preventDefault();
    };
    document.addEventListener('keydown', key);
    return () => document.removeEventListener('keydown', key);
  }, [engine, on]);
}

export function useExportPng(engine: BoardEngine, t: Translate, onToast: ((t: BoardToast) => void) | undefined, language: RoomLanguage): () => void {
  const guard = useRef(new ExportGuard());
  const toast = useLatest(onToast);
  return useCallback(() => {
    const s = engine.getState();
    const n = engine.pagePosition(s.viewPageId);
    const say = (text: string, kind: 'info' | 'warn', detail?: string) =>
      toast.current?.({ text, icon: kind === 'warn' ? 'ph-warning' : 'ph-check-circle', kind, long: false, seq: nextToastSeq(), ...(detail ? { detail } : {}) });
    void guard.current.run(async () => {
      try {
        // Images still loading are drawn with the board's own placeholder text, in the room's language.
        const png = await exportPng(engine, s.viewPageId, undefined, EXPORT_IMAGE_WAIT_MS, [], { loadingLabel: canvasText(language)('imageLoading') });
        if (!png) throw new Error('no png');
        const file = t('exportFile', { n });
        downloadBlob(png, file);
        // The web view saves downloads into the Downloads folder: the student is told where to look.
        say(t('exported', { n }), 'info', t('exportedWhere', { file }));
      } catch {
        say(t('actionFailed'), 'warn');
      }
    });
  }, [engine, t, toast, language]);
}
