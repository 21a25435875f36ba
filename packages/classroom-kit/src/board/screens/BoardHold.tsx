// The board kept alive on the "connection lost too long" page: the same
// engine (the holder hands it over), quiet about the connection the page
// already names, and its own toasts for 4 s (8 s for long ones) unless the
// page's connection notice is showing.

import { useCallback } from 'react';
import { BoardStudent } from './BoardStudent';
import type { BoardStageProps } from './board-props';
import type { UiLevel } from './levels';
import type { Gender, StaffMember } from './notice-text';
import type { BoardToast } from './toast-of';

export const HOLD_TOAST_MS = 4000;
export const HOLD_TOAST_LONG_MS = 8000;

export interface BoardHoldProps extends BoardStageProps {
  level?: UiLevel;
  language?: 'VI' | 'EN';
  staff?: readonly StaffMember[];
  leadName?: string;
  leadGender?: Gender;
  /** The page's connection notice is on screen: it is the only message. */
  noticeShowing?: boolean;
}

export function BoardHold(p: BoardHoldProps) {
  const { onToast, noticeShowing } = p;
  const toast = useCallback(
    (t: BoardToast) => {
      if (noticeShowing) return;
      onToast?.({ ...t, ms: t.long ? HOLD_TOAST_LONG_MS : HOLD_TOAST_MS });
    },
    [onToast, noticeShowing],
  );
  return <BoardStudent {...p} onToast={toast} quietOffline held noExport />;
}
