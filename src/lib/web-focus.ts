// Focus mode in a plain browser: the page cannot lock the machine, so being
// locked means being in full screen, and leaving is noticed as leaving full
// screen, hiding the tab or losing window focus.

import { useSyncExternalStore } from 'react';
import type { FocusBridge, FocusBridgeEvent, FocusCapability, FocusLossCause } from '@moravine/classroom-kit/logic/focus';

type Doc = Pick<Document, 'fullscreenElement' | 'fullscreenEnabled' | 'documentElement' | 'visibilityState' | 'hasFocus' | 'exitFullscreen' | 'addEventListener' | 'removeEventListener'>;
type Win = Pick<Window, 'addEventListener' | 'removeEventListener'>;

// A full screen asked for in the click that joined, handed to the first lock.
const early = new WeakSet<object>();

const inFullscreen = (doc: Doc): boolean => doc.fullscreenElement != null;

function requestFullscreen(doc: Doc): Promise<void> {
  const el = doc.documentElement as Element & { requestFullscreen?: () => Promise<void> };
  if (typeof el.requestFullscreen !== 'function') return Promise.reject(new Error('full screen not offered'));
  return el.requestFullscreen();
}

/** In the click that joins a session whose focus is already on. */
export function enterFocusEarly(doc: Doc = document): void {
  if (!doc.fullscreenEnabled || inFullscreen(doc)) return;
  early.add(doc);
  requestFullscreen(doc).catch(() => early.delete(doc));
}

/** The session turned out to have focus off, or the student left the lobby. */
export function dropEarlyFullscreen(doc: Doc = document): void {
  if (!early.has(doc)) return;
  early.delete(doc);
  if (inFullscreen(doc)) doc.exitFullscreen().catch(() => undefined);
}

export function webFocusBridge(doc: Doc = document, win: Win = window): FocusBridge {
  const listeners = new Set<(e: FocusBridgeEvent) => void>();
  let watching = false;
  let lost = false;
  const emit = (e: FocusBridgeEvent) => {
    for (const l of [...listeners]) l(e);
  };
  const inside = () => inFullscreen(doc) && doc.visibilityState === 'visible' && doc.hasFocus();
  const check = (cause: FocusLossCause) => {
    if (!watching) return;
    const now = inside();
    if (!lost && !now) {
      lost = true;
      emit({ type: 'lost', cause, at: new Date() });
    } else if (lost && now) {
      lost = false;
      emit({ type: 'returned', at: new Date() });
    }
  };
  const onScreen = () => check('LEFT_APP');
  const onWindow = () => check('SWITCHED_WINDOW');
  // Any gesture while out of full screen asks for it again; Escape is how one leaves.
  const onGesture = (e: Event) => {
    if (!watching || inFullscreen(doc)) return;
    if (e.type === 'keydown' && (e as KeyboardEvent).key === 'Escape') return;
    requestFullscreen(doc).catch(() => undefined);
  };
  const start = () => {
    if (watching) return;
    watching = true;
    lost = false;
    doc.addEventListener('fullscreenchange', onScreen);
    doc.addEventListener('visibilitychange', onScreen);
    win.addEventListener('blur', onWindow);
    win.addEventListener('focus', onWindow);
    win.addEventListener('pointerdown', onGesture, { capture: true });
    win.addEventListener('keydown', onGesture, { capture: true });
  };
  const stop = () => {
    if (!watching) return;
    watching = false;
    doc.removeEventListener('fullscreenchange', onScreen);
    doc.removeEventListener('visibilitychange', onScreen);
    win.removeEventListener('blur', onWindow);
    win.removeEventListener('focus', onWindow);
    win.removeEventListener('pointerdown', onGesture, { capture: true });
    win.removeEventListener('keydown', onGesture, { capture: true });
  };
  return {
    async capabilities(): Promise<readonly FocusCapability[]> {
      return doc.fullscreenEnabled ? ['FOCUS_LOCK'] : [];
    },
    async lock() {
      early.delete(doc);
      // Without a user gesture the browser refuses, and the lock fails.
      if (!inFullscreen(doc)) await requestFullscreen(doc);
      start();
    },
    async unlock() {
      stop();
      if (inFullscreen(doc)) await doc.exitFullscreen().catch(() => undefined);
    },
    async setCaptureBlock() {},
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

/** A browser page's bridge; with no page to fill (a run without a DOM) nothing can be locked. */
export function pageFocusBridge(): FocusBridge {
  if (typeof document !== 'undefined' && typeof window !== 'undefined') return webFocusBridge(document, window);
  return {
    capabilities: async () => [],
    lock: () => Promise.reject(new Error('no page to fill')),
    unlock: async () => {},
    setCaptureBlock: async () => {},
    subscribe: () => () => {},
  };
}

function subscribeFullscreen(onChange: () => void): () => void {
  document.addEventListener('fullscreenchange', onChange);
  return () => document.removeEventListener('fullscreenchange', onChange);
}

/** Whether the page is in full screen now. */
export function useFullscreen(): boolean {
  return useSyncExternalStore(subscribeFullscreen, () => document.fullscreenElement != null, () => false);
}
