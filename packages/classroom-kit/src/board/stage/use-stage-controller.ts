// The room's hold on the stage controller: one per class-board sync, made in
// the render in which that sync first appears (so the stage draws its final
// form at once), started once mounted, stopped when the board changes or the
// room goes. A previous board's controller is never handed out meanwhile.

import { useEffect, useRef } from 'react';
import type { BoardSync } from '../sync/board-sync';
import { StageController } from './controller';
import type { StageBackend, StageSync } from './types';

export function useStageController<S extends StageSync = BoardSync>(
  main: S | null,
  mainId: string,
  viewerId: string,
  backendFor: (mainId: string) => StageBackend<S>,
): StageController<S> | null {
  const made = useRef<{ sync: S; id: string; ctl: StageController<S> } | null>(null);
  if (main && (made.current?.sync !== main || made.current.id !== mainId)) {
    made.current = { sync: main, id: mainId, ctl: new StageController({ main, mainId, viewerId, backend: backendFor(mainId) }) };
  }
  const ctl = main && made.current?.sync === main ? made.current.ctl : null;
  useEffect(() => {
    if (!ctl) return;
    ctl.start();
    return () => ctl.stop();
  }, [ctl]);
  return ctl;
}
