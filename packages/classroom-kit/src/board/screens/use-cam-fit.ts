// Sizes the class camera strip beside or under the board and writes the
// results as CSS variables on the screen, only when they change.

import { useLayoutEffect, type RefObject } from 'react';
import { camLimits, camVars, HS_CAM_FIT, pickCamAxis, type CamStyle } from './cam-fit';

const VARS = ['--cam-col-w', '--cam-row-h', '--cam-gap-cut', '--cam-tile-gap'];

function readPx(style: CSSStyleDeclaration, name: string, fallback: number): number {
  const v = parseFloat(style.getPropertyValue(name));
  return Number.isFinite(v) ? v : fallback;
}

function styleOf(el: HTMLElement): CamStyle {
  const cs = getComputedStyle(el);
  const gap = parseFloat(cs.columnGap || cs.gap);
  return {
    spaceXs: readPx(cs, '--space-xs', HS_CAM_FIT.spaceXs),
    spaceSm: readPx(cs, '--space-sm', HS_CAM_FIT.spaceSm),
    spaceXl: readPx(cs, '--space-xl', HS_CAM_FIT.spaceXl),
    gridGap: Number.isFinite(gap) ? gap : HS_CAM_FIT.gridGap,
    colMin: readPx(cs, '--cam-col-min', HS_CAM_FIT.colMin),
    colMax: readPx(cs, '--cam-col-max', HS_CAM_FIT.colMax),
  };
}

/** `host` gets the variables; `main` is the row the page and strip share; tiles are found by selector. */
export function useCamFit(host: RefObject<HTMLElement | null>, main: RefObject<HTMLElement | null>, on: boolean, tileSelector = '[data-cam-tile]'): void {
  useLayoutEffect(() => {
    const h = host.current;
    const m = main.current;
    if (!h || !m || !on) return;
    const written = new Map<string, string>();
    const measure = () => {
      const cs = getComputedStyle(m);
      const width = m.clientWidth - parseFloat(cs.paddingLeft || '0') - parseFloat(cs.paddingRight || '0');
      const height = m.clientHeight - parseFloat(cs.paddingTop || '0') - parseFloat(cs.paddingBottom || '0');
      const style = styleOf(m);
      const { column, row } = camLimits(style);
      const tiles = Math.max(1, m.querySelectorAll(tileSelector).length);
      const fit = pickCamAxis({ width, height }, column, row, tiles);
      const vars = camVars(fit, style.gridGap);
      for (const name of VARS) {
        const v = vars[name];
        if (v === undefined) {
          if (written.has(name)) h.style.removeProperty(name);
          written.delete(name);
        } else if (written.get(name) !== v) {
          h.style.setProperty(name, v);
          written.set(name, v);
        }
      }
      if (h.getAttribute('data-cam-axis') !== fit.axis) h.setAttribute('data-cam-axis', fit.axis);
    };
    measure();
    const ro = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    ro?.observe(m);
    const mo = typeof MutationObserver === 'function' ? new MutationObserver(measure) : null;
    // Tiles come and go inside the strip; the board's own overlays are not watched.
    mo?.observe(m, { childList: true });
    const strip = m.querySelector('[data-cam-strip]');
    if (strip) mo?.observe(strip, { childList: true, subtree: true });
    const view = h.ownerDocument.defaultView;
    view?.addEventListener('orientationchange', measure);
    return () => {
      ro?.disconnect();
      mo?.disconnect();
      view?.removeEventListener('orientationchange', measure);
      for (const name of VARS) h.style.removeProperty(name);
      h.removeAttribute('data-cam-axis');
    };
  }, [host, main, on, tileSelector]);
}
