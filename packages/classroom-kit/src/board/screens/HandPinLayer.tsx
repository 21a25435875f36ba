// Raised-hand pins on the viewed page, and the layer that catches the press
// placing a new one while the board is view-only.

import type { PointerEvent as ReactPointerEvent } from 'react';
import { Icon } from '../../components/icon';
import { pinAt, pinPlace, type PinMark, type PinView } from './pins';
import { TAG_NAME_MAX, clipText } from '../../logic/clip-text';
import './student.css';

export interface HandPinLayerProps {
  /** The view being drawn; null while it is not ready. */
  view: PinView | null;
  pins: readonly PinMark[];
  armed: boolean;
  onPin: (x: number, y: number) => void;
  label?: string;
  catchLabel?: string;
}

export function HandPinLayer({ view, pins, armed, onPin, label, catchLabel }: HandPinLayerProps) {
  if (!view) return null;
  const shown = pins.map((p) => ({ p, at: pinPlace(p, view) })).filter((x) => x.at !== null);
  const press = (e: ReactPointerEvent<HTMLDivElement>) => {
    // The press places the pin and draws nothing.
    e.preventDefault();
    e.stopPropagation();
    const r = e.currentTarget.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) return;
    const at = pinAt((e.clientX - r.left) / r.width, (e.clientY - r.top) / r.height, view);
    onPin(at.x, at.y);
  };
  return (
    <>
      {shown.length > 0 && (
        <ul className="bst-pins" aria-label={label}>
          {shown.map(({ p, at }) => (
            <li key={p.id} className="bst-pin" data-mine={p.mine ? '' : undefined} style={{ left: `${at!.left}%`, top: `${at!.top}%` }}>
              <Icon name="ph-hand" small />
              <span className="bst-pin-name">{clipText(p.name, TAG_NAME_MAX)}</span>
            </li>
          ))}
        </ul>
      )}
      {armed && <div className="bst-pin-catch" role="button" aria-label={catchLabel} tabIndex={-1} onPointerDown={press} />}
    </>
  );
}
