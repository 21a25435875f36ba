// The student's shortcut sheet: "?" opens or closes it, Escape closes it.
// Plain "?" is typed text in a field, so typing never opens it.

import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { keyLabels, type KeyCombo } from '../logic/keys';
import type { Translate } from './command-palette';
import { composing, modalOpen, trapTab, typingIn } from './focus';
import { Icon } from './icon';
import { SELF_KEYS } from './self-keys';
import './keys-sheet.css';

export interface SheetGroup {
  title: string;
  rows: ReadonlyArray<{ keys: KeyCombo; label: string }>;
}

/** The rows of the student sheet, by text key. */
export const HS_SHEET: ReadonlyArray<{ title: string; rows: ReadonlyArray<{ keys: KeyCombo; label: string }> }> = [
  {
    title: 'lmKeysMineHs',
    rows: [
      { keys: ['mod', 'k'], label: 'lmKeyPalette' },
      { keys: SELF_KEYS.mic, label: 'lmKeyMyMicHs' },
      { keys: SELF_KEYS.cam, label: 'lmKeyMyCamHs' },
      { keys: SELF_KEYS.hand, label: 'lmKeyRaise' },
      { keys: SELF_KEYS.chat, label: 'lmKeyChat' },
      { keys: ['?'], label: 'lmKeySheet' },
    ],
  },
  {
    title: 'lmKeysBoard',
    rows: [
      { keys: ['v'], label: 'lmKeySelect' },
      { keys: ['p'], label: 'lmKeyPen' },
      { keys: ['h'], label: 'lmKeyHighlight' },
      { keys: ['e'], label: 'lmKeyEraser' },
      { keys: ['t'], label: 'lmKeyText' },
      { keys: ['f'], label: 'lmKeyMath' },
      { keys: ['mod', 'z'], label: 'lmKeyUndo' },
      { keys: ['mod', 'y'], label: 'lmKeyRedo' },
    ],
  },
];

export interface KeysSheetProps {
  title: string;
  closeLabel: string;
  groups: readonly SheetGroup[];
  onClose: () => void;
}

export function KeysSheet({ title, closeLabel, groups, onClose }: KeysSheetProps) {
  const boxRef = useRef<HTMLDivElement>(null);
  const closeRef = useRef<HTMLButtonElement>(null);
  useLayoutEffect(() => closeRef.current?.focus({ preventScroll: true }), []);
  return (
    <div className="kit-keys-layer">
      <div
        ref={boxRef}
        className="kit-keys-sheet"
        role="dialog"
        aria-modal="true"
        aria-label={title}
        data-component="Comp_KeysSheet"
        onKeyDown={(e) => {
          if (boxRef.current) trapTab(e, boxRef.current);
        }}
      >
        <div className="kit-keys-top">
          <h2 className="kit-keys-title">{title}</h2>
          <button ref={closeRef} type="button" className="kit-keys-close" aria-label={closeLabel} onClick={onClose}>
            <Icon name="ph-x" />
          </button>
        </div>
        {groups.map((g) => (
          <section key={g.title} className="kit-keys-group" aria-label={g.title}>
            <h3>{g.title}</h3>
            <dl>
              {g.rows.map((r) => (
                <div key={r.label} className="kit-keys-row">
                  <dt>
                    {keyLabels(r.keys).map((k, i) => (
                      <kbd key={i}>{k}</kbd>
                    ))}
                  </dt>
                  <dd>{r.label}</dd>
                </div>
              ))}
            </dl>
          </section>
        ))}
      </div>
    </div>
  );
}

export interface KeysSheetHandle {
  /** The sheet, drawn inside the room; null while closed. */
  sheet: ReactNode;
  open(): void;
  isOpen: boolean;
}

/** The student sheet and its "?" key; `t` reads the room texts. */
export function useHsKeysSheet(t: Translate, enabled: boolean): KeysSheetHandle {
  const [isOpen, setOpen] = useState(false);
  const openRef = useRef(false);
  openRef.current = isOpen;
  const returnTo = useRef<HTMLElement | null>(null);
  const layerRef = useRef<HTMLDivElement>(null);

  const open = useCallback(() => {
    if (openRef.current) return;
    const a = document.activeElement;
    returnTo.current = a instanceof HTMLElement && a !== document.body ? a : null;
    openRef.current = true;
    setOpen(true);
  }, []);
  const close = useCallback(() => {
    if (!openRef.current) return;
    openRef.current = false;
    setOpen(false);
  }, []);

  useEffect(() => {
    if (!enabled) close();
  }, [enabled, close]);

  // Closing puts focus back where it was.
  const wasOpen = useRef(false);
  useLayoutEffect(() => {
    if (isOpen) {
      wasOpen.current = true;
      return;
    }
    if (!wasOpen.current) return;
    wasOpen.current = false;
    const to = returnTo.current;
    returnTo.current = null;
    if (to?.isConnected) to.focus({ preventScroll: true });
  }, [isOpen]);

  useEffect(() => {
    if (!enabled) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.repeat || composing(e) || e.defaultPrevented) return;
      if (e.key === 'Escape' && openRef.current) {
        e.preventDefault();
        close();
        return;
      }
      if (e.key !== '?' || e.ctrlKey || e.metaKey || e.altKey) return;
      if (typingIn(e.target) || modalOpen(layerRef.current)) return;
      e.preventDefault();
      if (openRef.current) close();
      else open();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [enabled, open, close]);

  const sheet =
    enabled && isOpen ? (
      <div ref={layerRef} className="kit-keys-host">
        <KeysSheet
          title={t('lmKeysT')}
          closeLabel={t('lmKeysClose')}
          groups={HS_SHEET.map((g) => ({ title: t(g.title), rows: g.rows.map((r) => ({ keys: r.keys, label: t(r.label) })) }))}
          onClose={close}
        />
      </div>
    ) : null;
  return { sheet, open, isOpen: enabled && isOpen };
}
