// The variant chips of an in-place formula.

import { forwardRef } from 'react';
import type { EditChip, EditCommand } from '../edit-record';
import { chipViews } from './chips';
import type { FrameText } from './texts';

export interface ChipRowProps {
  chips: readonly EditChip[];
  t: FrameText;
  send(cmd: EditCommand): void;
  back(): void;
  style?: React.CSSProperties;
}

export const ChipRow = forwardRef<HTMLDivElement, ChipRowProps>(function ChipRow({ chips, t, send, back, style }, ref) {
  const views = chipViews(chips);
  if (views.length === 0) return null;
  return (
    <div ref={ref} className="mathedit__chips" role="toolbar" aria-label={t('chips')} style={style} onKeyDown={(e) => e.key === 'Escape' && (e.preventDefault(), back())}>
      {views.map((v) => {
        const label = v.what ? t(v.label, { what: t(v.what) }) : t(v.label);
        return (
          <button key={v.id} type="button" className="mathedit__chip" data-id={v.id} aria-label={label} title={label} aria-pressed={v.glyph ? v.pressed : undefined} onClick={() => send(v.send)}>
            {v.glyph ?? label}
          </button>
        );
      })}
    </div>
  );
});
