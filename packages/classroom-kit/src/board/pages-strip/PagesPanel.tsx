// The "Các trang" panel above the full strip: every page, deleting, and
// the current page's board colour and pattern.

import { useEffect, useRef } from 'react';
import { useDismiss } from '../rail-pop/pops';
import { backgroundColor, backgroundPattern, composeBackground, type Background, type BackgroundPattern, type BoardColor } from '../model/background';
import type { Translate } from '../screens/texts';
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
          <SwatchRow
            name={t('bgColor')}
            options={COLORS.map(([c, key]) => ({ value: c, label: t(key), color: c, pattern, on: c === color, pick: () => choose(composeBackground(c, pattern)) }))}
          />
          <SwatchRow
            name={t('bgPattern')}
            options={PATTERNS.map(([p, key]) => ({ value: p, label: t(key), color, pattern: p, on: p === pattern, pick: () => choose(composeBackground(color, p)) }))}
          />
        </div>
      )}
    </div>
  );
}

interface Swatch {
  value: string;
  label: string;
  color: string;
  pattern: string;
  on: boolean;
  pick(): void;
}

/** One row of background choices: a radio group of swatches showing colour and pattern. */
function SwatchRow({ name, options }: { name: string; options: Swatch[] }) {
  return (
    <div role="radiogroup" aria-label={name} className="bps-bg-row">
      <span className="bps-bg-name">{name}</span>
      {options.map((o) => (
        <button
          key={o.value}
          type="button"
          role="radio"
          aria-checked={o.on}
          aria-label={o.label}
          title={o.label}
          className="bps-swatch"
          data-bg-color={o.color}
          data-bg-pattern={o.pattern}
          onClick={o.pick}
        />
      ))}
    </div>
  );
}
