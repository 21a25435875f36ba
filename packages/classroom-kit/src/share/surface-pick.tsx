// The screen-or-window question of the macOS shell. The press on a choice
// itself tells the shell the surface and opens the system chooser: the web
// view wants a fresh user gesture, and its chooser offers one kind per call.

import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { Button } from '../components/button';
import type { Lookup } from '../i18n/language';
import type { Surface } from './model';

export interface SurfacePick {
  /** Opens the question when enabled, else runs at once within the same press. */
  ask(run: (surface?: Surface) => void): void;
  dialog: ReactNode;
}

export function useSurfacePick(enabled: boolean, student: boolean, t: Lookup): SurfacePick {
  const [pending, setPending] = useState<((surface?: Surface) => void) | null>(null);
  const [busy, setBusy] = useState(false);
  const ask = useCallback(
    (run: (surface?: Surface) => void) => {
      if (!enabled) return run();
      setBusy(false);
      setPending(() => run);
    },
    [enabled],
  );
  const choose = (surface: Surface) => {
    const run = pending;
    if (!run || busy) return;
    setBusy(true);
    // Synchronously, inside the press: the chooser needs its gesture.
    run(surface);
    setPending(null);
  };
  const dialog = pending ? <SurfaceDialog t={t} student={student} busy={busy} onPick={choose} onCancel={() => setPending(null)} /> : null;
  return { ask, dialog };
}

function SurfaceDialog({ t, student, busy, onPick, onCancel }: { t: Lookup; student: boolean; busy: boolean; onPick(s: Surface): void; onCancel(): void }) {
  const first = useRef<HTMLButtonElement>(null);
  useEffect(() => first.current?.focus({ preventScroll: true }), []);
  return (
    <div className="share-pick" role="dialog" aria-modal="true" aria-labelledby="share-pick-title" data-part="share-pick" data-student={student ? '' : undefined} onKeyDown={(e) => e.key === 'Escape' && onCancel()}>
      <h2 id="share-pick-title">{t('sharePickTitle')}</h2>
      <p>{t('sharePickText')}</p>
      <div className="share-pick-actions">
        <Button ref={first} variant="primary" student={student} busy={busy} busyLabel={t('shareOpening')} data-part="share-pick-screen" onClick={() => onPick('screen')}>
          {t('sharePickScreen')}
        </Button>
        <Button student={student} disabled={busy} data-part="share-pick-window" onClick={() => onPick('window')}>
          {t('sharePickWindow')}
        </Button>
        <Button variant="ghost" student={student} data-part="share-pick-cancel" onClick={onCancel}>
          {t('sharePickCancel')}
        </Button>
      </div>
    </div>
  );
}
