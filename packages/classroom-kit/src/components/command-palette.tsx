// The quick-search command palette: Ctrl+K (⌘K) from anywhere, a search
// box that keeps every key to itself, groups of commands, second steps and
// a short list of recent commands per scope.

import { useCallback, useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import type { Lookup } from '../i18n/language';
import { isApple, keyLabels } from '../logic/keys';
import {
  defaultRow,
  paletteGroups,
  paletteRows,
  type PaletteData,
  type PaletteGroupId,
  type PaletteItem,
  type PaletteRow,
} from '../logic/palette-match';
import { readRecent, recordRecent } from '../logic/palette-recent';
import { cx } from './class-names';
import { composing, focusLost, modalOpen } from './focus';
import { Icon } from './icon';
import { menuKeys } from './menu-keys';
import './command-palette.css';
import { clipTitle } from '../logic/clip-text';

/** The room's text lookup (`useRoomT`). */
export type Translate = Lookup;

export interface CommandPaletteOptions {
  t: Translate;
  /** Which recent list to keep, e.g. `hs` for the student room. */
  scope: string;
  placeholder: string;
  enabled: boolean;
  /** Read on every render while open, so the commands follow the room's state. */
  source: () => PaletteData;
}

export interface CommandPaletteHandle {
  /** The palette, to be drawn inside the room; null while closed. */
  element: ReactNode;
  isOpen: boolean;
  open(): void;
  close(): void;
  toggle(): void;
}

const GROUP_TEXT: Record<PaletteGroupId, string | null> = {
  now: 'cmdkNow',
  recent: 'cmdkRecent',
  cmd: 'cmdkCmds',
  people: 'cmdkPeople',
  step: null,
};

/** Ctrl+K, or ⌘K on Apple machines, without Shift or Alt. */
export function isPaletteKey(
  e: { key: string; code?: string; ctrlKey: boolean; metaKey: boolean; shiftKey: boolean; altKey: boolean },
  apple: boolean = isApple(),
): boolean {
  const mod = apple ? e.metaKey && !e.ctrlKey : e.ctrlKey && !e.metaKey;
  if (!mod || e.shiftKey || e.altKey) return false;
  return e.key.toLowerCase() === 'k' || e.code === 'KeyK';
}

/** What the live region reads: the selected row, its keys, and the count. */
export function paletteAnnouncement(row: PaletteRow | undefined, countText: string, apple: boolean = isApple()): string {
  if (!row) return countText;
  const keys = row.item.keys?.length ? ` (${keyLabels(row.item.keys, apple).join(' ')})` : '';
  return `${clipTitle(row.item.label)}${keys} · ${countText}`;
}

type Restore = 'always' | 'ifLost' | 'none';

interface Step {
  parent: PaletteItem;
  items: readonly PaletteItem[];
}

const rowKey = (group: PaletteGroupId, item: PaletteItem) => `${group}:${item.id}`;

// The selected row stays visible in a long list as the keys move it.
const keepInView = (el: HTMLElement | null) => el?.scrollIntoView?.({ block: 'nearest' });

export function useCommandPalette({ t, scope, placeholder, enabled, source }: CommandPaletteOptions): CommandPaletteHandle {
  const [isOpen, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [step, setStep] = useState<Step | null>(null);
  const [chosen, setChosen] = useState<string | null>(null);
  const [recent, setRecent] = useState<string[]>([]);
  const boxRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const returnTo = useRef<HTMLElement | null>(null);
  const restore = useRef<Restore>('none');
  const openRef = useRef(false);
  openRef.current = isOpen;

  const open = useCallback(() => {
    if (openRef.current) return;
    const a = document.activeElement;
    returnTo.current = a instanceof HTMLElement && a !== document.body ? a : null;
    setRecent(readRecent(scope));
    setQuery('');
    setStep(null);
    setChosen(null);
    setOpen(true);
  }, [scope]);

  const closeWith = useCallback((how: Restore) => {
    if (!openRef.current) return;
    restore.current = how;
    openRef.current = false;
    setOpen(false);
  }, []);
  const close = useCallback(() => closeWith('always'), [closeWith]);
  const toggle = useCallback(() => (openRef.current ? close() : open()), [open, close]);

  useEffect(() => {
    if (!enabled) closeWith('none');
  }, [enabled, closeWith]);

  // Focus goes back where it was once the palette has gone.
  const wasOpen = useRef(false);
  useLayoutEffect(() => {
    if (isOpen) {
      wasOpen.current = true;
      inputRef.current?.focus({ preventScroll: true });
      return;
    }
    if (!wasOpen.current) return;
    wasOpen.current = false;
    const to = returnTo.current;
    const how = restore.current;
    returnTo.current = null;
    if (!to || how === 'none') return;
    if (how === 'always') {
      if (to.isConnected) to.focus({ preventScroll: true });
      return;
    }
    setTimeout(() => {
      if (to.isConnected && focusLost()) to.focus({ preventScroll: true });
    }, 0);
  }, [isOpen]);

  // The shortcut works from anywhere, fields included, so it listens first.
  useEffect(() => {
    if (!enabled) return;
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.repeat || composing(e) || !isPaletteKey(e)) return;
      if (openRef.current) {
        e.preventDefault();
        e.stopPropagation();
        closeWith('always');
        return;
      }
      if (modalOpen(boxRef.current)) return;
      e.preventDefault();
      e.stopPropagation();
      open();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [enabled, open, closeWith]);

  // Escape with focus strayed outside, and presses outside, close it too.
  useEffect(() => {
    if (!isOpen) return;
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key !== 'Escape' || composing(e)) return;
      if (boxRef.current?.contains(document.activeElement)) return;
      e.preventDefault();
      closeWith('always');
    };
    const onPress = (e: PointerEvent) => {
      if (e.target instanceof Node && boxRef.current?.contains(e.target)) return;
      closeWith('none');
    };
    window.addEventListener('keydown', onKey);
    document.addEventListener('pointerdown', onPress, true);
    return () => {
      window.removeEventListener('keydown', onKey);
      document.removeEventListener('pointerdown', onPress, true);
    };
  }, [isOpen, closeWith]);

  const listId = useId();
  if (!enabled || !isOpen) return { element: null, isOpen: false, open, close, toggle };

  const data = source();
  const groups = paletteGroups({ data, query, recent, step: step?.items });
  const keyed = groups.flatMap((g) => g.rows.map((row) => ({ key: rowKey(g.id, row.item), row })));
  const rows = paletteRows(groups);
  const chosenAt = chosen === null ? -1 : keyed.findIndex((k) => k.key === chosen);
  const selected = chosenAt >= 0 ? chosenAt : defaultRow(rows, query);
  const optionId = (i: number) => `${listId}-o${i}`;

  const setQueryText = (q: string) => {
    setQuery(q);
    setChosen(null);
  };
  const leaveStep = () => {
    setStep(null);
    setQueryText('');
  };
  const runRow = (row: PaletteRow | undefined) => {
    if (!row) return;
    const { item } = row;
    if (item.open) {
      setStep({ parent: item, items: item.open() });
      setQueryText('');
      return;
    }
    // A second step's choice counts as its first step's command.
    setRecent(recordRecent(scope, step ? step.parent : item));
    closeWith('ifLost');
    item.run?.();
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    // Every key stays here: none reaches the room's shortcuts.
    e.stopPropagation();
    if (composing(e.nativeEvent)) return;
    const to = menuKeys(e.key, selected, rows.length);
    if (to !== null) {
      e.preventDefault();
      setChosen(keyed[to]!.key);
      return;
    }
    switch (e.key) {
      case 'Enter':
        e.preventDefault();
        runRow(rows[selected]);
        return;
      case 'Escape':
        e.preventDefault();
        if (query !== '') setQueryText('');
        else if (step) leaveStep();
        else closeWith('always');
        return;
      case 'Backspace':
        if (query === '' && step) {
          e.preventDefault();
          leaveStep();
        }
        return;
      case 'Tab':
        e.preventDefault();
        return;
    }
  };

  const countText = t('cmdkCount', { count: rows.length });
  const title = t('cmdkTitle');
  let at = -1;
  const element = (
    <div className="kit-cmdk-layer">
      <div
        ref={boxRef}
        className="kit-cmdk"
        role="dialog"
        aria-modal="true"
        aria-label={title}
        data-component="Comp_CommandPalette"
        data-state={step ? 'step' : 'search'}
      >
        <div className="kit-cmdk-search">
          <Icon name="ph-magnifying-glass" className="kit-cmdk-glass" />
          <input
            ref={inputRef}
            className="kit-cmdk-input"
            role="combobox"
            aria-expanded="true"
            aria-controls={listId}
            aria-autocomplete="list"
            aria-label={step ? clipTitle(step.parent.label) : title}
            aria-activedescendant={selected >= 0 ? optionId(selected) : undefined}
            placeholder={step ? t('cmdkStepPh') : placeholder}
            value={query}
            spellCheck={false}
            autoComplete="off"
            onChange={(e) => setQueryText(e.target.value)}
            onKeyDown={onKeyDown}
          />
        </div>
        <div className="kit-cmdk-list" role="listbox" id={listId} aria-label={title}>
          {groups.map((g) => {
            const heading = GROUP_TEXT[g.id];
            const headId = `${listId}-${g.id}`;
            return (
              <div key={g.id} role="group" className="kit-cmdk-group" aria-labelledby={heading ? headId : undefined}>
                {heading && (
                  <div id={headId} className="kit-cmdk-head" role="presentation">
                    {t(heading)}
                  </div>
                )}
                {g.rows.map((row, i) => {
                  at += 1;
                  const index = at;
                  const { item } = row;
                  const ruled = item.danger && !g.rows[i - 1]?.item.danger;
                  return (
                    <div
                      key={item.id}
                      id={optionId(index)}
                      role="option"
                      aria-selected={index === selected}
                      ref={index === selected ? keepInView : undefined}
                      className={cx('kit-cmdk-row', ruled && 'kit-cmdk-ruled')}
                      data-danger={item.danger ? '' : undefined}
                      onPointerMove={() => setChosen(keyed[index]!.key)}
                      onPointerDown={(e) => e.preventDefault()}
                      onClick={() => runRow(row)}
                    >
                      {item.icon && <Icon name={item.icon} small className="kit-cmdk-icon" />}
                      <span className="kit-cmdk-label">{clipTitle(item.label)}</span>
                      {item.hint && <span className="kit-cmdk-hint">{clipTitle(item.hint)}</span>}
                      {item.keys && item.keys.length > 0 && (
                        <span className="kit-cmdk-keys" aria-hidden="true">
                          {keyLabels(item.keys).map((k, n) => (
                            <kbd key={n}>{k}</kbd>
                          ))}
                        </span>
                      )}
                      {item.open && <Icon name="ph-caret-right" small className="kit-cmdk-more" />}
                    </div>
                  );
                })}
              </div>
            );
          })}
        </div>
        {rows.length === 0 && query.trim() !== '' && <p className="kit-cmdk-empty">{t('cmdkEmpty', { q: query.trim() })}</p>}
        <div className="kit-cmdk-foot" aria-hidden="true">
          {t('cmdkFoot')}
        </div>
        <div className="kit-sr-only" aria-live="polite" aria-atomic="true">
          {paletteAnnouncement(rows[selected], countText)}
        </div>
      </div>
    </div>
  );
  return { element, isOpen: true, open, close, toggle };
}
