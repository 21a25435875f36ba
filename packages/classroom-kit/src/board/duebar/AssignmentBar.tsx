// The bar of an assigned page: its due clock on the server's time, the
// teacher's withdrawal, and the hand-in toggle that the server decides on
// (lateness included).

import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { Button } from '../../components/button';
import { StatusPill } from '../../components/status-pill';
import { clockOf, DUE_TICK_MS, dueRemainingMs, dueTone } from '../../logic/work-due';
import type { Translate } from '../screens/texts';
import type { DueEngine, DueToast, MarkWorkDone } from './types';
import './duebar.css';

export interface AssignmentBarProps {
  engine: DueEngine;
  t: Translate;
  /** The hand-in request; none: the bar only shows the done state. */
  markDone?: MarkWorkDone;
  onToast(t: DueToast): void;
}

const PILL_TONE = { ok: 'neutral', warn: 'warning', danger: 'danger', over: 'danger' } as const;

export function AssignmentBar({ engine, t, markDone, onToast }: AssignmentBarProps) {
  const state = useSyncExternalStore(engine.subscribe, engine.getState, engine.getState);
  const page = state.pages.find((p) => p.id === state.viewPageId);
  const running = !!page?.broadcastId && dueRemainingMs(page, 0) !== null;
  const [, tick] = useState(0);
  useEffect(() => {
    if (!running) return;
    const id = setInterval(() => tick((n) => n + 1), DUE_TICK_MS);
    return () => clearInterval(id);
  }, [running]);
  const [busy, setBusy] = useState(false);
  const pressing = useRef(false);
  if (!page?.broadcastId) return null;

  const left = dueRemainingMs(page, engine.serverNowMs());
  const done = !!page.doneAtMs;
  const press = async () => {
    if (pressing.current || !markDone) return;
    pressing.current = true;
    setBusy(true);
    try {
      const r = await markDone(page.broadcastId!, !done);
      engine.syncServerClock(r.serverNowMs);
      engine.setWorkDone(page.id, r.done ? { atMs: r.doneAtMs ?? r.serverNowMs, late: r.late } : null);
      if (r.done) onToast({ text: t('handedToast'), kind: 'info', icon: 'ph-check-circle', long: false });
    } catch {
      onToast({ text: t('handInFailed'), kind: 'warn', icon: 'ph-warning', long: false });
    } finally {
      pressing.current = false;
      setBusy(false);
    }
  };
  const doneText = page.doneLate ? t('handedLate') : t('handedIn');
  return (
    <div className="work-duebar" data-part="assignment-bar" data-done={done ? (page.doneLate ? 'late' : 'ontime') : undefined}>
      {page.withdrawn ? (
        <StatusPill tone="neutral" icon="ph-check-circle">
          {t('withdrawn')}
        </StatusPill>
      ) : left !== null ? (
        <span role="timer" aria-label={t('dueAria')} data-part="due-clock" data-tone={dueTone(left)}>
          <StatusPill tone={PILL_TONE[dueTone(left)]} icon="ph-timer">
            {left < 0 ? t('dueOver', { t: clockOf(left) }) : t('dueLeft', { t: clockOf(left) })}
          </StatusPill>
        </span>
      ) : null}
      {markDone && !state.closed && !page.withdrawn ? (
        done ? (
          <Button
            variant={page.doneLate ? 'secondary' : 'primary'}
            student
            data-part="hand-in"
            data-keep-clear=""
            data-state={page.doneLate ? 'late' : 'done'}
            aria-label={`${doneText} — ${t('keepWorking')}`}
            busy={busy}
            onClick={press}
          >
            {`${doneText} · ${t('keepWorking')}`}
          </Button>
        ) : (
          <Button variant="primary" student data-part="hand-in" data-keep-clear="" data-state="open" busy={busy} onClick={press}>
            {t('handIn')}
          </Button>
        )
      ) : done && !page.withdrawn ? (
        <StatusPill tone={page.doneLate ? 'warning' : 'primary'} icon="ph-check">
          {doneText}
        </StatusPill>
      ) : null}
    </div>
  );
}
