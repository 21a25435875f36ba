// The "Các trang" panel above the full strip: every page, deleting, and
// the current page's board colour and pattern.

import { useEffect, useRef } from 'react';
import { useDismiss } from '../toolbar/rail-pop';
import { backgroundColor, backgroundPattern, composeBackground, type Background, type BackgroundPattern, type BoardColor } from '../model/background';
import type { Translate } from '../student/texts';
import { panelDeletes, thumbName } from './strip-logic';
import { Thumb } from './Thumb';
import type { PageStripProps } from './types';

const COLORS: readonly [BoardColor, string][] = [
  ['green', 'bgGreen'],
  ['white', 'bgWhite'],
  ['black', 'bgBlack'],
];
const PATTERNS: readonly [BackgroundPattern, string][] = [
  ['plain', 'patPlain'],
  ['dots', 'patDots'],
  ['lines', 'patLines'],
  ['grid', 'patGrid'],
  ['oli', 'patOli'],
];

export interface PagesPanelProps extends Pick<PageStripProps, 'pages' | 'currentId' | 'onGo' | 'onDelete' | 'onBackground' | 'nameOf'> {
  t: Translate;
  canAdd: boolean;
  close: () => void;
}

export function PagesPanel({ t, pages, currentId, canAdd, onGo, onDelete, onBackground, nameOf, close }: PagesPanelProps) {
  const box = useRef<HTMLDivElement>(null);
  useDismiss(true, box, close);
  useEffect(() => {
    box.current?.querySelector<HTMLElement>('[aria-current="page"]')?.focus();
  }, []);
  const deletes = panelDeletes(pages, canAdd, !!onDelete);
  const current = pages.find((p) => p.id === currentId);
  const bg: Background = current?.background ?? 'plain';
  const color = backgroundColor(bg);
  const pattern = backgroundPattern(bg);
  const choose = (next: Background) => {
    if (next !== bg) onBackground?.(next);
  };
  const tall = pages.some((p) => p.ratio !== undefined && p.ratio < 16 / 9);
  return (
    <div ref={box} className="bps-panel" role="dialog" aria-label={t('pagesGroup')} data-tall={tall ? '' : undefined}>
      <ol className="bps-panel-grid">
        {pages.map((p, i) => (
          <li key={p.id} className="bps-panel-cell">
            <button
              type="button"
              className="bps-panel-page"
              aria-label={thumbName(t, p, i + 1, nameOf)}
              aria-current={p.id === currentId ? 'page' : undefined}
              onClick={() => {
                onGo?.(p.id);
                close();
              }}
            >
              <Thumb page={p} big />
              <span className="bps-panel-n" aria-hidden="true">
                {i + 1}
              </span>
            </button>
            {deletes && p.deletable !== false && (
              <button type="button" className="bps-panel-del" aria-label={t('deletePageN', { n: i + 1 })} title={t('deletePageN', { n: i + 1 })} onClick={() => onDelete?.(p.id)}>
                ×
              </button>
            )}
          </li>
        ))}
      </ol>
      {canAdd && (
        <div className="bps-bg">
          <div role="radiogroup" aria-label={t('bgColor')} className="bps-bg-row">
            <span className="bps-bg-name">{t('bgColor')}</span>
            {COLORS.map(([c, key]) => (
              <button
                key={c}
                type="button"
                role="radio"
                aria-checked={c === color}
                aria-label={t(key)}
                title={t(key)}
                className="bps-swatch"
                data-bg-color={c}
                data-bg-pattern={pattern}
                onClick={() => choose(composeBackground(c, pattern))}
              />
            ))}
          </div>
          <div role="radiogroup" aria-label={t('bgPattern')} className="bps-bg-row">
            <span className="bps-bg-name">{t('bgPattern')}</span>
            {PATTERNS.map(([p, key]) => (
              <button
                key={p}
                type="button"
                role="radio"
                aria-checked={p === pattern}
                aria-label={t(key)}
                title={t(key)}
                className="bps-swatch"
                data-bg-color={color}
                data-bg-pattern={p}
                onClick={() => choose(composeBackground(color, p))}
              />
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
