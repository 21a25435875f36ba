// One tooltip bubble for every icon-only button of a room, instead of the
// browser's slow `title` popup. While the bubble shows, the button's
// `title` is parked (the browser would draw its own popup on top) and put
// back on hide; a title that the screen changed meanwhile is the one put
// back.

import { useEffect, type RefObject } from 'react';
import { placeTip } from '../logic/tip-place';
import './icon-tooltips.css';

const BUTTON = 'button, [role="button"]';
/** Parts of a button that are not visible words. */
const NOT_TEXT = 'svg, .kit-icon, [data-component="Comp_Icon"], .kit-sr-only, .sr-only, .badge, .kit-badge, [data-badge]';
const SR_ONLY = '.kit-sr-only, .sr-only';
export const TOOL_RAIL = '[data-tool-rail]';
export const TOOL_RAIL_MENU = '[data-tool-rail-menu]';

function visibleText(node: Node): string {
  let out = '';
  for (const child of node.childNodes) {
    if (child.nodeType === Node.TEXT_NODE) out += child.textContent ?? '';
    else if (child instanceof Element && !child.matches(NOT_TEXT)) out += visibleText(child);
  }
  return out.replace(/▾/g, '').trim();
}

function srText(button: Element): string {
  return Array.from(button.querySelectorAll(SR_ONLY))
    .map((el) => el.textContent ?? '')
    .join(' ')
    .trim();
}

/** The name the bubble shows: `aria-label`, else screen-reader text, else `title`. */
export function tipName(button: Element): string {
  return button.getAttribute('aria-label')?.trim() || srText(button) || button.getAttribute('title')?.trim() || '';
}

/** An icon-only button with a name, not opted out and not under its own tooltip anchor. */
export function wantsTip(button: Element): boolean {
  if (button.getAttribute('data-tip') === 'off' || button.closest('.tip-anchor')) return false;
  return visibleText(button) === '' && tipName(button) !== '';
}

function focusVisible(el: Element): boolean {
  try {
    return el.matches(':focus-visible');
  } catch {
    return true;
  }
}

class TipController {
  private bubble: HTMLDivElement;
  private button: HTMLElement | null = null;
  /** The title taken off the shown button, kept up to date while shown. */
  private parkedTitle: string | null = null;
  /** The `aria-label` this controller added from the title, if any. */
  private addedLabel: string | null = null;
  private watch: MutationObserver;

  constructor(
    private doc: Document,
    private root: () => Element | null,
  ) {
    this.bubble = doc.createElement('div');
    this.bubble.className = 'kit-tip';
    this.bubble.setAttribute('role', 'tooltip');
    this.bubble.setAttribute('data-component', 'Comp_Tooltip');
    this.bubble.hidden = true;
    doc.body.append(this.bubble);
    this.watch = new MutationObserver(() => this.changed());
  }

  buttonOf(target: EventTarget | null): HTMLElement | null {
    if (!(target instanceof Element)) return null;
    const b = target.closest<HTMLElement>(BUTTON);
    const root = this.root();
    if (!b || (root && !root.contains(b))) return null;
    return b === this.button || wantsTip(b) ? b : null;
  }

  show(button: HTMLElement): void {
    if (this.button === button) return;
    this.hide();
    this.button = button;
    const title = button.getAttribute('title');
    if (title !== null) this.park(title);
    this.watch.observe(button, { attributes: true, attributeFilter: ['title', 'aria-label'] });
    this.draw();
  }

  hide(): void {
    const b = this.button;
    if (!b) return;
    this.watch.disconnect();
    this.button = null;
    if (this.addedLabel !== null && b.getAttribute('aria-label') === this.addedLabel) b.removeAttribute('aria-label');
    if (this.parkedTitle !== null && !b.hasAttribute('title')) b.setAttribute('title', this.parkedTitle);
    this.parkedTitle = null;
    this.addedLabel = null;
    this.bubble.hidden = true;
  }

  isShown(button?: Element | null): boolean {
    return this.button !== null && (button === undefined || this.button === button);
  }

  dispose(): void {
    this.hide();
    this.bubble.remove();
  }

  private park(title: string): void {
    const b = this.button!;
    this.parkedTitle = title;
    b.removeAttribute('title');
    const ownName = this.addedLabel === null ? b.getAttribute('aria-label')?.trim() || srText(b) : '';
    if (!ownName) {
      b.setAttribute('aria-label', title);
      this.addedLabel = title;
    }
  }

  // The screen re-rendered the shown button: a new title replaces the parked
  // one, a new name redraws the bubble.
  private changed(): void {
    const b = this.button;
    if (!b) return;
    const title = b.getAttribute('title');
    if (title !== null) this.park(title);
    this.draw();
  }

  private draw(): void {
    const b = this.button;
    if (!b) return;
    const name = tipName(b) || this.parkedTitle || '';
    if (this.bubble.textContent !== name) this.bubble.textContent = name;
    this.bubble.hidden = false;
    const view = this.doc.defaultView!;
    const s = this.bubble.style;
    s.position = 'fixed';
    s.left = '0px';
    s.top = '0px';
    const inRail = b.closest(TOOL_RAIL) ?? (b.closest(TOOL_RAIL_MENU) ? this.doc.querySelector(TOOL_RAIL) : null);
    const at = placeTip(
      b.getBoundingClientRect(),
      { width: this.bubble.offsetWidth, height: this.bubble.offsetHeight },
      { width: view.innerWidth, height: view.innerHeight },
      inRail?.getBoundingClientRect() ?? null,
    );
    s.left = `${Math.round(at.left)}px`;
    s.top = `${Math.round(at.top)}px`;
  }
}

/** Installs the room's tooltip bubble; `root` limits it to the room's buttons. */
export function useIconTooltips(root?: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const doc = document;
    const tips = new TipController(doc, () => root?.current ?? null);
    const onOver = (e: PointerEvent) => {
      if (e.pointerType === 'touch') return;
      const b = tips.buttonOf(e.target);
      if (b) tips.show(b);
    };
    const onOut = (e: PointerEvent) => {
      if (!tips.isShown()) return;
      const b = tips.buttonOf(e.target);
      if (b && tips.isShown(b) && !(e.relatedTarget instanceof Node && b.contains(e.relatedTarget))) tips.hide();
    };
    const onFocusIn = (e: FocusEvent) => {
      const b = tips.buttonOf(e.target);
      if (b && e.target === b && focusVisible(b)) tips.show(b);
    };
    const onFocusOut = (e: FocusEvent) => {
      if (e.target instanceof Element && tips.isShown(e.target)) tips.hide();
    };
    const hide = () => tips.hide();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') tips.hide();
    };
    doc.addEventListener('pointerover', onOver, true);
    doc.addEventListener('pointerout', onOut, true);
    doc.addEventListener('focusin', onFocusIn, true);
    doc.addEventListener('focusout', onFocusOut, true);
    doc.addEventListener('pointerdown', hide, true);
    doc.addEventListener('keydown', onKey, true);
    // Scrolls of any region, not only the page's: capture sees them all.
    window.addEventListener('scroll', hide, true);
    return () => {
      doc.removeEventListener('pointerover', onOver, true);
      doc.removeEventListener('pointerout', onOut, true);
      doc.removeEventListener('focusin', onFocusIn, true);
      doc.removeEventListener('focusout', onFocusOut, true);
      doc.removeEventListener('pointerdown', hide, true);
      doc.removeEventListener('keydown', onKey, true);
      window.removeEventListener('scroll', hide, true);
      tips.dispose();
    };
  }, [root]);
}
