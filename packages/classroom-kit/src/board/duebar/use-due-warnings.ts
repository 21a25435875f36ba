// The due warnings, on every tab: each second every running assignment's
// time left is compared with the last look, and a crossing (5 minutes,
// 1 minute, the end) is told once.

import { useEffect, useRef } from 'react';
import { DUE_TICK_MS, dueStep, type DueCrossing } from '../../logic/work-due';
import type { Translate } from '../screens/texts';
import type { DueEngine, DueToast } from './types';

const TOASTS: Record<DueCrossing, (t: Translate) => DueToast> = {
  over: (t) => ({ text: t('dueOverToast'), kind: 'warn', icon: 'ph-timer', long: true }),
  urgent: (t) => ({ text: t('dueUrgentToast'), kind: 'warn', icon: 'ph-timer', long: false }),
  warn: (t) => ({ text: t('dueWarnToast'), kind: 'info', icon: 'ph-timer', long: false }),
};

export function useDueWarnings(engine: DueEngine | null, t: Translate, onToast: (t: DueToast) => void): void {
  const latest = useRef({ t, onToast });
  latest.current = { t, onToast };
  useEffect(() => {
    if (!engine) return;
    let seen = new Map<string, number>();
    const look = () => {
      const r = dueStep(seen, engine.getState().pages, engine.serverNowMs());
      seen = r.seen;
      // Several pages crossing at once say it once.
      const c = r.crossed[0]?.crossing;
      if (c) latest.current.onToast(TOASTS[c](latest.current.t));
    };
    look();
    const id = setInterval(look, DUE_TICK_MS);
    return () => clearInterval(id);
  }, [engine]);
}
