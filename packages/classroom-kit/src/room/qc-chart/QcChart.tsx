// The class chart of a quick check: one column per option, no names.

import type { Lookup } from '../../i18n/language';
import { qcBars, type QcOption } from '../activities/qc';

export function qcLabel(o: QcOption, t: Lookup): string {
  return o.textKey ? t(o.textKey) : o.mark;
}

export function QcChart({ options, counts, mine, t }: { options: readonly QcOption[]; counts: readonly number[]; mine: number; t: Lookup }) {
  const bars = qcBars(options, counts);
  return (
    <div className="act-qc-chart" data-part="qc-chart">
      {bars.map((b, i) => {
        const o = options[i]!;
        const label = qcLabel(o, t);
        return (
          <div key={b.value} className="act-qc-col" data-part="qc-bar" data-mine={b.value === mine ? '' : undefined} role="img" aria-label={t('actQcBarAriaHs', { x: label, n: b.count, pct: b.pct })}>
            <span className="act-qc-n">{b.count}</span>
            <span className="act-qc-track">
              <span className="act-qc-fill" style={{ height: `${Math.round(b.fill * 100)}%` }} />
            </span>
            <span className="act-qc-mark">{o.mark}</span>
            {b.value === mine ? <span className="act-qc-mine">{t('actQcMine')}</span> : null}
          </div>
        );
      })}
    </div>
  );
}
