// The teacher's board element, looked for while the deck is shown.

import { useEffect, useState } from 'react';
import { NOT_TEACHER_BOARD_SELECTOR, TEACHER_BOARD_SELECTOR } from '../../board/screens/board-classes';

export const BOARD_LOOKUP_MS = 500;

/** The first teacher's board frame not inside another board's stage. */
export function findTeacherBoard(root: ParentNode = document): HTMLElement | null {
  for (const el of root.querySelectorAll<HTMLElement>(TEACHER_BOARD_SELECTOR)) if (!el.closest(NOT_TEACHER_BOARD_SELECTOR)) return el;
  return null;
}

export function useBoardHost(on: boolean): { host: HTMLElement | null; present: boolean } {
  const [found, setFound] = useState<{ host: HTMLElement | null; present: boolean }>({ host: null, present: false });
  useEffect(() => {
    if (!on) {
      setFound({ host: null, present: false });
      return;
    }
    const look = () => {
      const el = findTeacherBoard();
      const host = el && el.getBoundingClientRect().width > 0 ? el : null;
      setFound((f) => (f.host === host && f.present === !!el ? f : { host, present: !!el }));
    };
    look();
    const id = setInterval(look, BOARD_LOOKUP_MS);
    return () => clearInterval(id);
  }, [on]);
  return found;
}
