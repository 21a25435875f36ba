// The student's own-action keys: ⌘⇧ (Apple) or Ctrl+Shift with M, O, C, H.
// They work while typing, so the chat box does not swallow ⌘⇧M; a letter
// whose action the room does not offer is left to the browser.

import { useEffect, useRef } from 'react';
import { isApple, type KeyCombo } from '../logic/keys';
import { composing, modalOpen } from './focus';

export type SelfAction = 'mic' | 'cam' | 'chat' | 'hand';

export const SELF_KEYS: Record<SelfAction, KeyCombo> = {
  mic: ['mod', 'shift', 'm'],
  cam: ['mod', 'shift', 'o'],
  chat: ['mod', 'shift', 'c'],
  hand: ['mod', 'shift', 'h'],
};

const BY_LETTER: Record<string, SelfAction> = { m: 'mic', o: 'cam', c: 'chat', h: 'hand' };

interface KeyLike {
  key: string;
  code?: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

// The letter of the key whatever the layout prints on it.
function letterOf(e: KeyLike): string {
  if (/^[a-z]$/i.test(e.key)) return e.key.toLowerCase();
  const m = /^Key([A-Z])$/.exec(e.code ?? '');
  return m ? m[1]!.toLowerCase() : '';
}

export function selfKeyOf(e: KeyLike, apple: boolean = isApple()): SelfAction | null {
  const mod = apple ? e.metaKey && !e.ctrlKey : e.ctrlKey && !e.metaKey;
  if (!mod || !e.shiftKey || e.altKey) return null;
  return BY_LETTER[letterOf(e)] ?? null;
}

export type SelfActions = Partial<Record<SelfAction, (() => void) | null | undefined>>;

export function useSelfKeys(actions: SelfActions, enabled: boolean): void {
  const latest = useRef(actions);
  latest.current = actions;
  useEffect(() => {
    if (!enabled) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.repeat || composing(e) || e.defaultPrevented) return;
      const which = selfKeyOf(e);
      const run = which ? latest.current[which] : null;
      if (!run || modalOpen()) return;
      e.preventDefault();
      run();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [enabled]);
}
