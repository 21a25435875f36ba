// What the view controls read from and call on the engine. The class view's
// commands are optional: without them (no board core) the controls show
// nothing that would do nothing.

import { useCallback, useSyncExternalStore } from 'react';
import type { DrawListener } from '../engine/types';
import { ZOOM_MAX, ZOOM_MIN, ZOOMED_ABOVE } from '../canvas/constants';

export interface ViewPoint {
  x: number;
  y: number;
  zoom: number;
}

export interface ViewUiLike {
  ready: boolean;
  role: string;
  mode: 'follow' | 'free';
  locked: boolean;
  away: boolean;
  zoomed: boolean;
}

export interface ViewPort {
  readonly display?: ViewPoint | null;
  /** The class view: the latest view itself, or the view shell whose state holds it. */
  readonly classView?: ViewPoint | { state?: { classView?: ViewPoint } } | null;
  subscribe(cb: () => void): () => void;
  subscribeDraw(cb: DrawListener): () => void;
  zoomStep?(dir: 1 | -1, u?: number, v?: number): void;
  zoomFit?(): void;
  centerAt?(bx: number, by: number): void;
  viewGestureEnd?(): void;
  followTeacher?(): void;
}

export const isFollower = (ui: ViewUiLike): boolean => ui.role === 'follower' || ui.role === 'follow';

/** A student kept on the teacher's view by the lock. */
export const followsLockedLead = (ui: ViewUiLike): boolean => isFollower(ui) && ui.mode === 'follow' && ui.locked;

/** Looking on their own: a follower in free mode. */
export const looksOnOwn = (ui: ViewUiLike): boolean => isFollower(ui) && ui.mode === 'free';

export const percentOf = (zoom: number): number => Math.round(zoom * 100);
export const atMinZoom = (zoom: number): boolean => zoom <= ZOOMED_ABOVE * ZOOM_MIN;
export const atMaxZoom = (zoom: number): boolean => zoom >= ZOOM_MAX - 0.001;

/**
 * The display view, re-read on every view change: only the component using
 * it renders, and only when the rounded view differs.
 */
export function useDisplay(engine: ViewPort): ViewPoint {
  const subscribe = useCallback(
    (cb: () => void) => {
      const a = engine.subscribeDraw((layer) => {
        if (layer === 'view' || layer === 'static') cb();
      });
      const b = engine.subscribe(cb);
      return () => {
        a();
        b();
      };
    },
    [engine],
  );
  const key = useSyncExternalStore(subscribe, () => viewKey(engine.display), () => viewKey(engine.display));
  return parseKey(key);
}

export function useClassView(engine: ViewPort): ViewPoint | null {
  const subscribe = useCallback(
    (cb: () => void) => {
      const a = engine.subscribeDraw((layer) => layer === 'view' && cb());
      const b = engine.subscribe(cb);
      return () => {
        a();
        b();
      };
    },
    [engine],
  );
  const read = () => {
    const v = classViewOf(engine);
    return v ? viewKey(v) : '';
  };
  const key = useSyncExternalStore(subscribe, read, () => '');
  return key ? parseKey(key) : null;
}

export function classViewOf(engine: ViewPort): ViewPoint | null {
  const c = engine.classView as { zoom?: unknown; state?: { classView?: ViewPoint } } | null | undefined;
  if (!c) return null;
  if (typeof c.zoom === 'number') return c as ViewPoint;
  return c.state?.classView ?? null;
}

const viewKey = (v: ViewPoint | null | undefined): string => (v ? `${v.x.toFixed(1)}|${v.y.toFixed(1)}|${v.zoom.toFixed(3)}` : '0|0|1');

function parseKey(k: string): ViewPoint {
  const [x, y, zoom] = k.split('|').map(Number);
  return { x: x!, y: y!, zoom: zoom! };
}
