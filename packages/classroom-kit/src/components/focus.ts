// Keeping keyboard focus somewhere useful: rescue it when the element that
// held it went away, give it back when a panel closes, keep Tab inside a
// panel, and tell whether a modal layer is up.

import { useEffect, useLayoutEffect, useRef, type RefObject } from 'react';

/** Nothing focused, the body focused, or the focused element gone from the page. */
export function focusLost(doc: Document = document): boolean {
  const a = doc.activeElement;
  return !a || a === doc.body || !a.isConnected;
}

type Target = RefObject<HTMLElement | null> | (() => HTMLElement | null | undefined);

const resolve = (t: Target): HTMLElement | null | undefined => (typeof t === 'function' ? t() : t.current);

/** After `key` changes, focus `target` (without scrolling) if focus was lost. */
export function useFocusRescue(key: unknown, target: Target): void {
  const first = useRef(true);
  const targetRef = useRef(target);
  targetRef.current = target;
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    if (focusLost()) resolve(targetRef.current)?.focus({ preventScroll: true });
  }, [key]);
}

/**
 * For a panel: remembers what had focus when it was shown and, one tick
 * after it goes, focuses that again if it is still there and nothing else
 * took focus meanwhile.
 */
export function useReturnFocus(shown: boolean = true): void {
  // Noted while rendering: by the time a layout effect runs, a child with
  // autoFocus has already taken focus, and the opener would be lost.
  const opener = useRef<HTMLElement | null>(null);
  const wasShown = useRef(false);
  if (shown && !wasShown.current) {
    opener.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  }
  wasShown.current = shown;
  useLayoutEffect(() => {
    if (!shown) return;
    const before = opener.current;
    return () => {
      setTimeout(() => {
        if (before && before.isConnected && focusLost()) before.focus({ preventScroll: true });
      }, 0);
    };
  }, [shown]);
}

const FOCUSABLE = [
  'a[href]',
  'button:not(:disabled)',
  'input:not([type="hidden"]):not(:disabled)',
  'select:not(:disabled)',
  'textarea:not(:disabled)',
  '[tabindex]',
].join(',');

/** What Tab can reach inside `box`, in document order. */
export function focusables(box: Element): HTMLElement[] {
  return Array.from(box.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => el.getAttribute('tabindex') !== '-1' && !el.closest('[hidden], [inert]'),
  );
}

interface TabEvent {
  key: string;
  shiftKey: boolean;
  preventDefault(): void;
}

/** Keeps Tab cycling inside `box`; true when it moved or swallowed the key. */
export function trapTab(e: TabEvent, box: Element): boolean {
  if (e.key !== 'Tab') return false;
  const ring = focusables(box);
  if (ring.length === 0) {
    e.preventDefault();
    return true;
  }
  const at = ring.indexOf(box.ownerDocument.activeElement as HTMLElement);
  let to: HTMLElement | null = null;
  if (at < 0) to = e.shiftKey ? ring[ring.length - 1]! : ring[0]!;
  else if (!e.shiftKey && at === ring.length - 1) to = ring[0]!;
  else if (e.shiftKey && at === 0) to = ring[ring.length - 1]!;
  if (!to) return false;
  e.preventDefault();
  to.focus();
  return true;
}

const MODAL = '.scrim, .hs-ov, [aria-modal="true"]';

/** A confirmation scrim, a group-room overlay or a modal dialog is up (`except` and what it holds aside). */
export function modalOpen(except?: Element | null, doc: Document = document): boolean {
  for (const el of doc.querySelectorAll(MODAL)) {
    if (except && (except === el || except.contains(el))) continue;
    return true;
  }
  return false;
}

/** Typing into a field: shortcuts made of plain letters stand aside. */
export function typingIn(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target.closest('input, textarea, select, [role="textbox"]')) return true;
  return target instanceof HTMLElement && target.isContentEditable;
}

/** During an input method's composition the key belongs to it. */
export function composing(e: { isComposing?: boolean; keyCode?: number }): boolean {
  return !!e.isComposing || e.keyCode === 229;
}
