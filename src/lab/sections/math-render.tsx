// School formulas laid out by the formula engine and painted with paintMath,
// one canvas each, for the pixel test against reference images. The cases
// are the golden layout table's; `window.mathRenderLab` has their PNGs.
import { useEffect, useRef, useState } from 'react';
import { layoutMath } from '@moravine/classroom-kit/board/math/api';
import { paintMath, paintRawSlots } from '@moravine/classroom-kit/board/math/paint';
import { mathFailed, mathReady, requestMath } from '@moravine/classroom-kit/board/math/runtime';
import { ObjectType } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { INK_FALLBACK, drawObject, type DrawContext } from '@moravine/classroom-kit/board/render';
import golden from '../../../tests/golden/math-layouts.json';

// Pixels per board unit: a 45-unit formula is 45 px high per em.
const K = 1;
const PAD = 8;

export interface MathRenderLab {
  ready: boolean;
  cases: string[];
  /** PNG data URL of one case's canvas. */
  png(name: string): string;
  /** The layout hash each case was painted from. */
  hashes: Record<string, string>;
  /** A text box with a formula run, painted by the board renderer. */
  boardPng: string;
}

declare global {
  interface Window {
    mathRenderLab?: MathRenderLab;
  }
}

const CASES: readonly { name: string; latex: string }[] = golden.cases;

function paintCase(canvas: HTMLCanvasElement, latex: string, bold: boolean): string {
  const r = layoutMath(latex, { bold });
  if (!r.ok) throw new Error(`${latex}: ${r.reason}`);
  const l = r.value;
  const u = K / 1000;
  canvas.width = Math.ceil(l.w * u) + 2 * PAD;
  canvas.height = Math.ceil((l.ascent + l.descent) * u) + 2 * PAD;
  const ctx = canvas.getContext('2d')!;
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  const at = { x: PAD, y: PAD + l.ascent * u, k: K, color: '#1f2a44', bold };
  paintMath(ctx, l, at);
  paintRawSlots(ctx, l, at);
  return l.hash;
}

// A text box as the demo teacher writes it: a label, then a formula run.
const FORMULA_RUN = { text: 'x_(1,2) = (-b±√Δ)/(2a)', math: 'x_{1,2}=\\frac{-b\\pm\\sqrt{\\Delta}}{2a}' };
const BOX_STYLE = { color: '#1f2a44', fontSize: 40, bold: false, italic: false };

function paintBoardBox(canvas: HTMLCanvasElement): string {
  canvas.width = 720;
  canvas.height = 140;
  const ctx = canvas.getContext('2d')!;
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  const dc: DrawContext = { ctx, scale: 1, palette: INK_FALLBACK, images: () => null, font: '"Nunito", system-ui, sans-serif' };
  const label = 'Công thức nghiệm: ';
  drawObject(dc, {
    type: ObjectType.TEXT,
    props: {
      points: [10, 20],
      color: BOX_STYLE.color,
      fontSize: BOX_STYLE.fontSize,
      text: label + FORMULA_RUN.text,
      runs: [{ ...BOX_STYLE, text: label }, { ...BOX_STYLE, ...FORMULA_RUN }],
    },
  });
  return canvas.toDataURL('image/png');
}

export function MathRenderSection() {
  const board = useRef<HTMLCanvasElement>(null);
  const refs = useRef(new Map<string, HTMLCanvasElement>());
  const [state, setState] = useState<'loading' | 'ready' | 'failed'>('loading');
  useEffect(() => {
    let live = true;
    void requestMath().then(() => {
      if (!live) return;
      if (!mathReady() || mathFailed()) {
        setState('failed');
        return;
      }
      const hashes: Record<string, string> = {};
      for (const c of CASES) hashes[c.name] = paintCase(refs.current.get(c.name)!, c.latex, c.name === 'bold');
      window.mathRenderLab = {
        ready: true,
        cases: CASES.map((c) => c.name),
        png: (name) => refs.current.get(name)!.toDataURL('image/png'),
        hashes,
        boardPng: paintBoardBox(board.current!),
      };
      setState('ready');
    });
    return () => {
      live = false;
    };
  }, []);
  return (
    <div id="math-render-cases" data-ready={state === 'ready'} data-failed={state === 'failed'}>
      {CASES.map((c) => (
        <figure key={c.name} style={{ display: 'inline-block', margin: 8 }}>
          <canvas
            ref={(el) => {
              if (el) refs.current.set(c.name, el);
            }}
          />
          <figcaption style={{ font: '12px monospace' }}>{c.name}</figcaption>
        </figure>
      ))}
      <canvas ref={board} />
    </div>
  );
}
