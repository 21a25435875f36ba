// The CSS cursor of each tool on the touch layer. Dot cursors are drawn as
// SVG circles sized to the stroke at the current zoom.

import type { Tool } from '../model/vocab';
import { SIZE_PX, type SizeName } from '../model/vocab';
import { HIGHLIGHT_SIZE } from '../engine/own-stroke';
import { ERASER_PX } from '../engine/eraser';
import { inkOf, type InkPalette } from '../render/colors';

const RING = 1.5;

interface Dot {
  diameter: number;
  fill: string;
  fillOpacity: number;
  ring: string;
}

function dotCursor(d: Dot): string {
  const r = Math.min(48, Math.max(3, d.diameter / 2));
  const outer = r + RING / 2 + 1;
  const size = Math.ceil(2 * (outer + RING));
  const c = size / 2;
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 ${size} ${size}">` +
    `<circle cx="${c}" cy="${c}" r="${outer}" fill="none" stroke="rgba(0,0,0,.35)" stroke-width="1"/>` +
    `<circle cx="${c}" cy="${c}" r="${r}" fill="${d.fill}" fill-opacity="${d.fillOpacity}" stroke="${d.ring}" stroke-width="${RING}"/>` +
    `</svg>`;
  const hot = Math.round(c);
  return `url("data:image/svg+xml,${encodeURIComponent(svg)}") ${hot} ${hot}, crosshair`;
}

/**
 * tool, ink and highlight colour names, stroke size, palette and CSS px
 * per board unit at the current zoom → a CSS cursor value.
 */
export function toolCursorCss(tool: Tool, color: string, hlColor: string | null, size: SizeName, palette: InkPalette, pxPerUnit: number): string {
  switch (tool) {
    case 'pen':
      return dotCursor({ diameter: (SIZE_PX[size] ?? SIZE_PX.thin) * pxPerUnit, fill: inkOf(palette, color), fillOpacity: 1, ring: '#ffffff' });
    case 'highlight': {
      const ink = inkOf(palette, hlColor ?? color);
      return dotCursor({ diameter: HIGHLIGHT_SIZE * pxPerUnit, fill: ink, fillOpacity: 0.35, ring: ink });
    }
    case 'eraser':
      return dotCursor({ diameter: 2 * ERASER_PX, fill: '#ffffff', fillOpacity: 0.25, ring: '#000000' });
    case 'laser':
      return dotCursor({ diameter: 10, fill: '#ef4444', fillOpacity: 1, ring: '#ffffff' });
    case 'select':
      return 'default';
    case 'hand':
      return 'grab';
    case 'shape':
      return 'crosshair';
    case 'text':
    case 'math':
      return 'text';
    default:
      return 'default';
  }
}
