// A formula that did not reach the board, kept at its place in the muted
// colour with a sentence saying why and what can be done.

import { useLayoutEffect, useRef } from 'react';
import type { BoardEngine } from '../../engine/engine';
import { isChalk } from '../../model/background';
import type { EngineState } from '../../engine/types';
import { BOARD_H, BOARD_W } from '../../model/units';
import type { MathLayout } from '../layout-record';
import { isKidGrade, MATH_MIN_W_PX, type MathUnsaved } from '../mathedit';
import { paintMath } from '../paint';
import { mathPaintData } from '../runtime';
import { PAD } from './geometry';
import type { FrameCtx } from './paint-frame';
import { useRoomLanguage } from '../../../i18n/language';
import { speak, useCanSpeak } from '../../screens/speak';
import { useFrameText } from './texts';
import { unsavedActions, unsavedListens, unsavedText } from './unsaved';

export interface MathUnsavedViewProps {
  engine: BoardEngine;
  state: EngineState;
  item: MathUnsaved;
  scale: number;
  student: boolean;
  at: { x: number; y: number };
  muted: string;
}

/** A text form standing in for a layout: its assumed box. */
const textBox = (size: number) => ({ w: 3 * size * 1000, ascent: 0.8 * size * 1000, descent: 0.25 * size * 1000 });

export function MathUnsavedView({ engine, state, item, scale, student, at, muted }: MathUnsavedViewProps) {
  const t = useFrameText();
  const ref = useRef<HTMLCanvasElement>(null);
  const kid = isKidGrade(engine.mathGrade()) || engine.mathLevel() === 'G1_2';
  const layout: MathLayout | undefined = mathPaintData(item.latex, item.fontSize, item.bold);
  const box = layout ?? textBox(item.fontSize);
  const u = scale / 1000;
  const w = Math.max(box.w * u, MATH_MIN_W_PX) + 2 * PAD;
  const h = (box.ascent + box.descent) * u + 2 * PAD;
  const bg = state.pages.find((p) => p.id === state.viewPageId)?.background;
  const color = bg && isChalk(bg) ? (engine.chalkColors.gray ?? muted) : muted;
  useLayoutEffect(() => {
    const c = ref.current;
    const ctx = c?.getContext('2d') as FrameCtx | null | undefined;
    if (!c || !ctx) return;
    const dpr = window.devicePixelRatio || 1;
    c.width = Math.ceil(w * dpr);
    c.height = Math.ceil(h * dpr);
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.clearRect(0, 0, w, h);
    const oy = PAD + box.ascent * u;
    if (layout) paintMath(ctx, layout, { x: PAD, y: oy, k: scale, color, bold: item.bold });
    else {
      ctx.fillStyle = color;
      ctx.font = `${item.fontSize * scale}px "Nunito", system-ui, sans-serif`;
      ctx.fillText(item.text || item.latex, PAD, oy);
    }
  }, [layout, box.ascent, u, w, h, scale, color, item]);
  const acts = unsavedActions(item, kid);
  // The sentence is in the room's language; so is the voice that reads it.
  const language = useRoomLanguage();
  const listens = useCanSpeak(language) && unsavedListens(student, engine.mathLevel());
  const sentence = t(unsavedText(item, student, kid));
  return (
    <div className="mathunsaved" data-math-unsaved={item.id} tabIndex={-1} style={{ left: `${(at.x / BOARD_W) * 100}%`, top: `${(at.y / BOARD_H) * 100}%` }}>
      <canvas ref={ref} className="mathunsaved__canvas" style={{ width: w, height: h, marginLeft: -PAD }} aria-label={item.text || item.latex} role="img" />
      <p className="mathunsaved__note" role="status">
        <span>{sentence}</span>
        {acts.map((a) => (
          <button
            key={a}
            type="button"
            className="mathedit__btn"
            onClick={() => {
              engine.mathUnsavedAct(item.id, a);
              if (a === 'drop') document.querySelector<HTMLElement>('[data-tool="math"]')?.focus();
            }}
          >
            {t(`act_${a}`)}
          </button>
        ))}
        {listens && (
          <button type="button" className="mathedit__btn" onClick={() => speak(sentence, language)}>
            {t('listen')}
          </button>
        )}
      </p>
    </div>
  );
}
