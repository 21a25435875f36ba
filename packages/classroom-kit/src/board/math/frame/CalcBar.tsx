// The column bar of an in-place formula: the calculation's buttons, its
// progress, the notice line and "done"; or, for a dead session, only the
// way out and undo and redo.

import type { EditCommand, EditOutput } from '../edit-record';
import { calcBarSpec, calcProgress, CALC_COMPLETE, noticeKey } from './calc';
import type { FrameText } from './texts';

export interface CalcBarProps {
  out: EditOutput;
  kid: boolean;
  t: FrameText;
  mac: boolean;
  lost: boolean;
  send(cmd: EditCommand): void;
  shell(kind: 'undo' | 'redo'): void;
  done(): void;
}

export function CalcBar({ out, kid, t, mac, lost, send, shell, done }: CalcBarProps) {
  if (lost) {
    const keys = mac ? { undo: '⌘Z', redo: '⇧⌘Z' } : { undo: 'Ctrl+Z', redo: 'Ctrl+Y' };
    return (
      <div className="mathedit__bar" role="toolbar" aria-label={t('calcBar')} data-lost="">
        <span className="mathedit__notice" role="status">
          {t('lost')}
        </span>
        {(['undo', 'redo'] as const).map((k) => (
          <button key={k} type="button" className="mathedit__btn" title={t('withKeys', { name: t(k), keys: keys[k] })} onClick={() => shell(k)}>
            {t(k)}
          </button>
        ))}
      </div>
    );
  }
  const calc = out.calc;
  if (!calc) return null;
  const shape = calcBarSpec(calc);
  const progress = calcProgress(calc);
  const nk = noticeKey(out.notice, kid);
  const line = nk ? t(nk) : shape.hint ? t(shape.hint) : null;
  const complete = (calc.flags & CALC_COMPLETE) !== 0;
  return (
    <div className="mathedit__bar" role="toolbar" aria-label={t(shape.kind === 'table' ? 'tableBar' : 'calcBar')} data-kind={shape.kind}>
      {shape.buttons.map((b) => (
        <button
          key={b.id}
          type="button"
          className="mathedit__btn"
          data-id={b.id}
          aria-label={t(b.label)}
          title={t(b.label)}
          {...(b.pressed !== undefined ? { 'aria-pressed': b.pressed } : {})}
          onClick={() => send(b.send)}
        >
          {b.glyph ?? t(b.label)}
        </button>
      ))}
      {progress && (
        <span className="sr-only" role="status">
          {t('progress', progress)}
        </span>
      )}
      {line && <span className="mathedit__notice">{line}</span>}
      {!line && complete && (
        <span className="sr-only" role="status">
          {t(kid ? 'complete_kid' : 'complete')}
        </span>
      )}
      <button type="button" className="mathedit__btn mathedit__btn--done" onClick={done}>
        {t('done')}
      </button>
    </div>
  );
}
