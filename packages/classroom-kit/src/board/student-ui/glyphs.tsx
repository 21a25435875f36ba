// Drawings of the tool column's buttons and of the shape menu's cells, on a
// 24-unit grid in the current text colour. Decoration only: every button
// names itself.

import { POLYGON_UNIT, regularPolygonOf } from '../model/geometry';
import type { ShapeKind } from '../model/vocab';

const STROKE = { fill: 'none', stroke: 'currentColor', strokeWidth: 2, strokeLinecap: 'round', strokeLinejoin: 'round' } as const;

const TOOL_PATHS: Readonly<Record<string, string>> = {
  select: 'M5 3l13 8-6 1.5L9 19z',
  hand: 'M8 12V5.5a1.5 1.5 0 0 1 3 0V11m0-6.5v-1a1.5 1.5 0 0 1 3 0V11m0-6a1.5 1.5 0 0 1 3 0v6m0-3a1.5 1.5 0 0 1 3 0v5a7 7 0 0 1-7 7h-1a7 7 0 0 1-5.5-2.7L3.8 14a1.5 1.5 0 0 1 2.4-1.8L8 14',
  pen: 'M4 20l1-5L16 4l4 4L9 19zM14 6l4 4',
  highlight: 'M6 15l9-9 4 4-9 9H6zM4 21h8',
  eraser: 'M8 20h12M4 15l9-9 6 6-8 8H8z',
  shapes: 'M4 4h8v8H4zM17 9a4 4 0 1 1 0 .01M8 20l4-6 4 6z',
  image: 'M4 5h16v14H4zM4 16l5-5 4 4 2-2 5 5M15.5 9.5a1 1 0 1 0 0 .01',
  laser: 'M12 12m-3 0a3 3 0 1 0 6 0a3 3 0 1 0-6 0M12 3v3M12 18v3M3 12h3M18 12h3',
  undo: 'M9 14L4 9l5-5M4 9h11a5 5 0 0 1 0 10h-3',
  redo: 'M15 14l5-5-5-5M20 9H9a5 5 0 0 0 0 10h3',
};

export function ToolGlyph({ name }: { name: string }) {
  const d = TOOL_PATHS[name];
  if (name === 'text') {
    return (
      <svg className="bst-glyph" viewBox="0 0 24 24" aria-hidden="true" focusable="false">
        <path d="M5 6V4h14v2M12 4v16M9 20h6" {...STROKE} />
      </svg>
    );
  }
  return (
    <svg className="bst-glyph" viewBox="0 0 24 24" aria-hidden="true" focusable="false">
      {d ? <path d={d} {...STROKE} /> : null}
    </svg>
  );
}

/** The formula tool's glyph: "1+2" for the youngest, "√x" otherwise. */
export function MathGlyph({ young }: { young: boolean }) {
  return (
    <span className="bst-glyph bst-glyph--math" aria-hidden="true">
      {young ? '1+2' : '√x'}
    </span>
  );
}

const R = { x: 3, y: 5, w: 18, h: 14 };
const SQ = { x: 4, y: 4, w: 16, h: 16 };

function points(list: number[]): string {
  const out: string[] = [];
  for (let i = 0; i + 1 < list.length; i += 2) out.push(`${list[i]!.toFixed(2)},${list[i + 1]!.toFixed(2)}`);
  return out.join(' ');
}

/** A shape drawn from the board's own vertex tables; polygons above 6 sides as 6. */
export function ShapeGlyph({ kind, sides = 6 }: { kind: ShapeKind; sides?: number }) {
  let body;
  if (kind === 'line') body = <path d="M4 20L20 4" {...STROKE} />;
  else if (kind === 'arrow') body = <path d="M4 20L20 4M11 4h9v9" {...STROKE} />;
  else if (kind === 'rect') body = <rect x={R.x} y={R.y} width={R.w} height={R.h} {...STROKE} />;
  else if (kind === 'ellipse') body = <ellipse cx={12} cy={12} rx={9} ry={6} {...STROKE} />;
  else if (kind === 'circle') body = <circle cx={12} cy={12} r={8} {...STROKE} />;
  else if (kind === 'regular_polygon') body = <polygon points={points(regularPolygonOf(SQ, Math.min(6, sides)))} {...STROKE} />;
  else {
    const unit = POLYGON_UNIT[kind];
    const box = kind === 'square' || kind === 'star' || kind === 'diamond' ? SQ : R;
    body = <polygon points={points(unit.flatMap(([u, v]) => [box.x + u * box.w, box.y + v * box.h]))} {...STROKE} />;
  }
  return (
    <svg className="bst-glyph" viewBox="0 0 24 24" aria-hidden="true" focusable="false">
      {body}
    </svg>
  );
}

/** The shape button: the shape last used, or a generic shapes drawing until one was picked. */
export function ShapeButtonGlyph({ picked, kind, sides }: { picked: boolean; kind: ShapeKind; sides: number }) {
  return picked ? <ShapeGlyph kind={kind} sides={sides} /> : <ToolGlyph name="shapes" />;
}
