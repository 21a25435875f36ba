// The one set of keys every menu understands: arrows cycle, Home and End jump.

/** The item to focus after `key`, or null when the key is not a menu key. */
export function menuKeys(key: string, index: number, count: number): number | null {
  if (count <= 0) return null;
  switch (key) {
    case 'ArrowDown':
      return index < 0 ? 0 : (index + 1) % count;
    case 'ArrowUp':
      return index < 0 ? count - 1 : (index - 1 + count) % count;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return null;
  }
}

export const MENU_ITEM_SELECTOR =
  '[role="menuitem"]:not([disabled]):not([aria-disabled="true"]),' +
  '[role="menuitemradio"]:not([disabled]):not([aria-disabled="true"]),' +
  '[role="menuitemcheckbox"]:not([disabled]):not([aria-disabled="true"])';

export function menuItems(box: Element): HTMLElement[] {
  return Array.from(box.querySelectorAll<HTMLElement>(MENU_ITEM_SELECTOR));
}

/** Moves focus among the items of `box`; true when the key was a menu key. */
export function moveMenuFocus(
  e: { key: string; preventDefault(): void; altKey?: boolean; ctrlKey?: boolean; metaKey?: boolean },
  box: Element,
): boolean {
  if (e.altKey || e.ctrlKey || e.metaKey) return false;
  const items = menuItems(box);
  const active = box.ownerDocument.activeElement;
  const next = menuKeys(e.key, items.findIndex((el) => el === active), items.length);
  if (next === null) return false;
  e.preventDefault();
  items[next]?.focus();
  return true;
}
