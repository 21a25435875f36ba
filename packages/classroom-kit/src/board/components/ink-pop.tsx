// The ink pop-up: colours, stroke or text sizes, text styles and line style.

import { isApple } from '../../logic/keys';
import { HIGHLIGHT_INK, INKS, SIZES, TEXT_SIZES } from '../model/vocab';
import { INK_FALLBACK } from '../render/colors';
import type { Translate } from '../screens/texts';
import { textModeOf, type ToolbarEngine, type ToolbarState } from '../student-ui/engine-port';
import { inkName, sizeName, textGlyphPx } from '../student-ui/ink-names';

export interface InkPopProps {
  t: Translate;
  engine: ToolbarEngine;
  state: ToolbarState;
  close: () => void;
  userAgent?: string;
}

const SIZE_DOT: Readonly<Record<string, number>> = { thin: 4, medium: 8, thick: 14 };

export function inkCss(engine: Pick<ToolbarEngine, 'paletteColors' | 'chalkColors'>, ink: string, chalk: boolean): string {
  const p = chalk ? engine.chalkColors : engine.paletteColors;
  return p?.[ink] ?? INK_FALLBACK[ink as keyof typeof INK_FALLBACK] ?? ink;
}

export function InkPop({ t, engine, state: s, close, userAgent }: InkPopProps) {
  const text = textModeOf(s);
  const chalk = !!s.chalk;
  const highlight = s.tool === 'highlight' && !text;
  const current = highlight ? (s.hlColor ?? s.color) : s.color;
  const inks: string[] = highlight ? [HIGHLIGHT_INK, ...INKS] : [...INKS];
  const apple = isApple(userAgent ?? globalThis.navigator?.userAgent ?? '');
  const lineStyle = !text && (s.tool === 'shape' || (s.tool === 'select' && s.selection.length > 0));
  // While typing, several styles go onto the same selection: the pop-up stays.
  const done = () => {
    if (s.textEdit === null) close();
  };

  return (
    <div className="bst-pop bst-ink-pop" data-rail-pop="ink" role="dialog" aria-label={t('toolInk')}>
      {text && <p className="bst-pop-scope">{t(text.scope === 'selected' ? 'scopeSelected' : text.scope === 'box' ? 'scopeBox' : 'scopeNew')}</p>}
      <div role="group" aria-label={t('inkGroup')} className="bst-pop-row bst-inks">
        {inks.map((ink) => (
          <button
            key={ink}
            type="button"
            className="bst-swatch"
            aria-label={t('inkButton', { name: inkName(t, ink, chalk) })}
            title={inkName(t, ink, chalk)}
            aria-pressed={current === ink}
            onClick={() => {
              engine.setColor(ink);
              done();
            }}
          >
            <span className="bst-swatch-dot" data-ink={ink} style={{ background: inkCss(engine, ink, chalk) }} />
          </button>
        ))}
      </div>
      {text && (
        <div role="group" aria-label={t('styleGroup')} className="bst-pop-row">
          {(['bold', 'italic'] as const).map((style) => (
            <button
              key={style}
              type="button"
              className="bst-pop-btn"
              aria-pressed={style === 'bold' ? s.bold : s.italic}
              title={`${t(style)} (${apple ? '⌘' : 'Ctrl+'}${style === 'bold' ? 'B' : 'I'})`}
              onClick={() => {
                engine.toggleTextStyle?.(style);
                done();
              }}
            >
              <span className={style === 'bold' ? 'bst-b' : 'bst-i'} aria-hidden="true">
                {style === 'bold' ? 'B' : 'I'}
              </span>
              <span className="bst-sr">{t(style)}</span>
            </button>
          ))}
        </div>
      )}
      {text ? (
        <div role="group" aria-label={t('textSizeGroup')} className="bst-pop-row">
          {TEXT_SIZES.map((px) => (
            <button
              key={px}
              type="button"
              className="bst-pop-btn"
              aria-pressed={s.fontSize === px}
              aria-label={t(`textSize${px}`)}
              title={t(`textSize${px}`)}
              onClick={() => {
                engine.setFontSize?.(px);
                done();
              }}
            >
              <span aria-hidden="true" style={{ fontSize: `${textGlyphPx(px)}px` }}>
                A
              </span>
            </button>
          ))}
        </div>
      ) : (
        <div role="group" aria-label={t('sizeGroup')} className="bst-pop-row">
          {SIZES.map((size) => (
            <button
              key={size}
              type="button"
              className="bst-pop-btn"
              aria-pressed={s.size === size}
              aria-label={sizeName(t, size)}
              title={sizeName(t, size)}
              onClick={() => {
                engine.setSize(size);
                done();
              }}
            >
              <span className="bst-size-dot" aria-hidden="true" style={{ width: SIZE_DOT[size], height: SIZE_DOT[size] }} />
            </button>
          ))}
        </div>
      )}
      {lineStyle && (
        <div role="group" aria-label={t('lineGroup')} className="bst-pop-row">
          {([false, true] as const).map((dashed) => (
            <button
              key={String(dashed)}
              type="button"
              className="bst-pop-btn"
              aria-pressed={s.dashed === dashed}
              onClick={() => {
                engine.setDashed(dashed);
                done();
              }}
            >
              {t(dashed ? 'lineDashed' : 'lineSolid')}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

/** The ink button's face: ink and size dots, or the text's "A". */
export function InkFace({ engine, state: s }: { engine: ToolbarEngine; state: ToolbarState }) {
  const chalk = !!s.chalk;
  const text = textModeOf(s);
  if (text) {
    return (
      <span
        className="bst-ink-a"
        aria-hidden="true"
        style={{
          color: inkCss(engine, s.color, chalk),
          fontWeight: s.bold ? 700 : 400,
          fontStyle: s.italic ? 'italic' : 'normal',
          fontSize: `${textGlyphPx(s.fontSize)}px`,
        }}
      >
        A
      </span>
    );
  }
  const ink = s.tool === 'highlight' ? (s.hlColor ?? s.color) : s.color;
  return (
    <span className="bst-ink-face" aria-hidden="true">
      <span className="bst-ink-dot" data-ink={ink} style={{ background: inkCss(engine, ink, chalk) }} />
      <span className="bst-size-dot" style={{ width: SIZE_DOT[s.size], height: SIZE_DOT[s.size] }} />
    </span>
  );
}
