// One formula inside a line of text, painted by the formula module so that it
// looks as on the board; its readable text form until the module is ready.

import { useEffect, useLayoutEffect, useMemo, useRef } from 'react';
import { paintMath, type Paint2D } from '../board/math/paint';
import { mathPaintData, mathReady, requestMath } from '../board/math/runtime';
import { tableLang, useRoomLanguage } from '../i18n/language';
import { CHIP_SIZE, LAYOUT_SIZE, chipBox } from './chip-box';
import { spokenMath } from './spoken';
import { latexToText } from './text-form';
import { useMathEpoch } from './use-math-epoch';

export interface MathChipProps {
  latex: string;
  /** The picture's em in CSS pixels. */
  size?: number;
}

export function MathChip({ latex, size = CHIP_SIZE }: MathChipProps) {
  const epoch = useMathEpoch();
  const language = tableLang(useRoomLanguage());
  const layout = useMemo(() => mathPaintData(latex, LAYOUT_SIZE, false), [latex, epoch]);
  const spoken = useMemo(() => (layout ? spokenMath(latex, mathReady(), language) : ''), [latex, layout, language]);
  const box = useMemo(() => (layout ? chipBox(layout, size) : null), [layout, size]);
  const canvas = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    if (!layout) void requestMath().catch(() => undefined);
  }, [layout]);

  useLayoutEffect(() => {
    const el = canvas.current;
    if (!el || !layout || !box) return;
    const dpr = (typeof window !== 'undefined' && window.devicePixelRatio) || 1;
    el.width = Math.ceil(box.width * dpr);
    el.height = Math.ceil(box.height * dpr);
    const ctx = el.getContext('2d');
    if (!ctx) return;
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.clearRect(0, 0, box.width, box.height);
    const color = getComputedStyle(el).color || '#000';
    paintMath(ctx as unknown as Paint2D, layout, { x: 1, y: box.baseline, k: box.k, color });
  }, [layout, box]);

  if (!layout || !box) {
    return (
      <span className="mt-math mt-math-text" data-math={latex}>
        {latexToText(latex)}
      </span>
    );
  }
  return (
    <span className="mt-math" data-math={latex} data-laid-out="">
      <canvas ref={canvas} aria-hidden="true" style={{ width: box.width, height: box.height, verticalAlign: box.align }} />
      <span className="mt-spoken">{spoken}</span>
    </span>
  );
}
