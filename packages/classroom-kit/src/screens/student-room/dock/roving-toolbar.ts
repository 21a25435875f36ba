// The dock is one toolbar with one tab stop: Left and Right move round its
// buttons (wrapping), Home and End go to the ends, and Tab leaves it from
// the button last used. Buttons inside the dock's bubbles and pickers are
// theirs, not the bar's: their keys are left alone.

import { useEffect, type RefObject } from 'react';
import { menuKeys } from '../../../components/menu-keys';

// The bar moves sideways only: its Left and Right are a menu's Up and Down.
const AS_MENU_KEY: Readonly<Record<string, string>> = { ArrowLeft: 'ArrowUp', ArrowRight: 'ArrowDown' };

/** Where a key moves from button `at` of `count`; null for other keys. */
export function toolbarKey(key: string, at: number, count: number): number | null {
  if (key === 'ArrowUp' || key === 'ArrowDown') return null;
  return menuKeys(AS_MENU_KEY[key] ?? key, at, count);
}

const INNER = '.room-bubble, [role="group"], [role="dialog"], [role="menu"]';

/** The bar's own buttons, in order: enabled ones outside its bubbles and pickers. */
export function barItems(bar: HTMLElement): HTMLElement[] {
  return [...bar.querySelectorAll<HTMLButtonElement>('button')].filter((b) => !b.disabled && !b.hidden && !b.closest(INNER));
}

export function useRovingToolbar(ref: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const bar = ref.current;
    if (!bar) return;
    let current: HTMLElement | null = null;
    // One tab stop: the button last used, else the first.
    const apply = () => {
      const items = barItems(bar);
      if (!current || !items.includes(current)) current = items[0] ?? null;
      for (const b of items) {
        const want = b === current ? '0' : '-1';
        if (b.getAttribute('tabindex') !== want) b.setAttribute('tabindex', want);
      }
    };
    const onFocus = (e: FocusEvent) => {
      const items = barItems(bar);
      if (e.target instanceof HTMLElement && items.includes(e.target)) {
        current = e.target;
        apply();
      }
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.altKey || e.ctrlKey || e.metaKey || e.defaultPrevented) return;
      const items = barItems(bar);
      const at = e.target instanceof HTMLElement ? items.indexOf(e.target) : -1;
      if (at < 0) return;
      const to = toolbarKey(e.key, at, items.length);
      if (to === null) return;
      e.preventDefault();
      current = items[to]!;
      apply();
      current.focus();
    };
    apply();
    // Buttons come and go with the room (the hand, the reactions, the message button).
    const watch = new MutationObserver(apply);
    watch.observe(bar, { childList: true, subtree: true, attributes: true, attributeFilter: ['disabled', 'hidden'] });
    bar.addEventListener('focusin', onFocus);
    bar.addEventListener('keydown', onKey);
    return () => {
      watch.disconnect();
      bar.removeEventListener('focusin', onFocus);
      bar.removeEventListener('keydown', onKey);
    };
  }, [ref]);
}
