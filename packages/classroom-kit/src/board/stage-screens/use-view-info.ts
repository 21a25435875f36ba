// The room's board tab report, wrapped for the stage: the last report of the
// board in view goes out again, naming the source, whenever the source shown
// or its page label changes.

import { useCallback, useEffect, useRef } from 'react';
import type { BoardViewInfo } from '../screens/board-props';
import type { PageLabel } from '../stage/labels';
import { stageViewInfo, type ShownSource } from './view-info';

export function useStageViewInfo(
  onViewInfo: ((info: BoardViewInfo | null) => void) | undefined,
  shown: ShownSource | null,
  text: (l: PageLabel) => string,
): ((info: BoardViewInfo | null) => void) | undefined {
  const raw = useRef<BoardViewInfo | null>(null);
  const latest = useRef({ onViewInfo, shown, text });
  latest.current = { onViewInfo, shown, text };
  const sent = useRef<string | undefined>(undefined);
  const send = useCallback(() => {
    const l = latest.current;
    const info = stageViewInfo(raw.current, l.shown, l.text);
    const key = JSON.stringify(info);
    if (key === sent.current) return;
    sent.current = key;
    l.onViewInfo?.(info);
  }, []);
  const report = useCallback(
    (info: BoardViewInfo | null) => {
      raw.current = info;
      send();
    },
    [send],
  );
  const shownKey = JSON.stringify(shown);
  useEffect(send, [shownKey, send]);
  return onViewInfo ? report : undefined;
}
