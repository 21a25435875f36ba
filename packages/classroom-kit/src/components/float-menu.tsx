import { createContext, useContext, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { cx } from './class-names';
import { menuItems, moveMenuFocus } from './menu-keys';
import { placeBeside, placeNear, type MenuAlign, type Point, type Rect } from './menu-place';
import { dropMenu, inMenuOrAbove, isTopMenu, pushMenu, type OpenMenu } from './menu-stack';

export interface FloatMenuProps {
  anchor: HTMLElement | null;
  /** The box to stay inside: an element, a rectangle, or by default the window. */
  bounds?: Element | Rect | null;
  align?: MenuAlign;
  side?: 'below' | 'beside';
  label: string;
  onClose: () => void;
  children: ReactNode;
  className?: string;
}

// The menu this one was opened from, if any (context crosses the portal).
const ParentMenu = createContext<OpenMenu | null>(null);

function boxOf(bounds: Element | Rect | null | undefined, view: Window): Rect {
  if (!bounds) return { left: 0, top: 0, right: view.innerWidth, bottom: view.innerHeight };
  return 'getBoundingClientRect' in bounds ? bounds.getBoundingClientRect() : bounds;
}

/**
 * A menu on the page body at a fixed place, measured once as it opens and
 * hidden until placed. It closes on Escape (innermost menu only, focus back
 * to the anchor), on a press outside menu and anchor, on a scroll anywhere
 * but in the menu, and on a window resize: after any of those the place it
 * was measured for is stale.
 */
export function FloatMenu({ anchor, bounds, align = 'start', side = 'below', label, onClose, children, className }: FloatMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  const parent = useContext(ParentMenu);
  const [entry] = useState<OpenMenu>(() => ({ el: null, parent }));
  const [pos, setPos] = useState<Point | null>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const anchorRef = useRef(anchor);
  anchorRef.current = anchor;

  useLayoutEffect(() => {
    entry.el = ref.current;
    pushMenu(entry);
    return () => dropMenu(entry);
  }, [entry]);

  // Once, on open (or when the anchor first turns up): a menu that followed
  // its anchor around would jump under the pointer.
  const measured = useRef(false);
  useLayoutEffect(() => {
    const el = ref.current;
    if (measured.current || !el || !anchor) return;
    measured.current = true;
    const view = el.ownerDocument.defaultView ?? window;
    const size = { width: el.offsetWidth, height: el.offsetHeight };
    const place = side === 'beside' ? placeBeside : placeNear;
    setPos(place(anchor.getBoundingClientRect(), size, boxOf(bounds, view), align));
  }, [anchor, side, bounds, align]);

  const placed = pos !== null;
  useLayoutEffect(() => {
    if (placed && ref.current) menuItems(ref.current)[0]?.focus({ preventScroll: true });
  }, [placed]);

  useEffect(() => {
    const doc = ref.current?.ownerDocument ?? document;
    const view = doc.defaultView ?? window;
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented || !isTopMenu(entry)) return;
      e.preventDefault();
      anchorRef.current?.focus({ preventScroll: true });
      closeRef.current();
    };
    const onPress = (e: Event) => {
      const t = e.target as Node | null;
      if (inMenuOrAbove(entry, t) || (t && anchorRef.current?.contains(t))) return;
      closeRef.current();
    };
    const onScroll = (e: Event) => {
      const t = e.target;
      if (t instanceof Node && t !== doc && inMenuOrAbove(entry, t)) return;
      closeRef.current();
    };
    const onResize = () => closeRef.current();
    doc.addEventListener('keydown', onKey);
    doc.addEventListener('pointerdown', onPress, true);
    doc.addEventListener('scroll', onScroll, true);
    view.addEventListener('resize', onResize);
    return () => {
      doc.removeEventListener('keydown', onKey);
      doc.removeEventListener('pointerdown', onPress, true);
      doc.removeEventListener('scroll', onScroll, true);
      view.removeEventListener('resize', onResize);
    };
  }, [entry]);

  // React passes keys up through portals: a nested menu's keys are its own.
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (ref.current?.contains(e.target as Node)) moveMenuFocus(e, ref.current);
  };

  return createPortal(
    <div
      ref={ref}
      role="menu"
      aria-label={label}
      tabIndex={-1}
      className={cx('kit-menu', className)}
      data-component="Comp_FloatMenu"
      data-state={placed ? 'open' : 'measuring'}
      style={{ position: 'fixed', left: pos?.left ?? 0, top: pos?.top ?? 0, visibility: placed ? undefined : 'hidden' }}
      onKeyDown={onKeyDown}
    >
      <ParentMenu.Provider value={entry}>{children}</ParentMenu.Provider>
    </div>,
    document.body,
  );
}
