// The number and letter keypads of a touch device.

import { isTemplateKey, KEY_FACE, KEY_SPOKEN, letterKeys, numKeys, SHIFT, type MathUiLevel } from './constants';
import { Glyph } from './Glyph';
import type { BoxKey, BoxT } from './texts';

interface Props {
  tab: 'num' | 'abc';
  band: MathUiLevel;
  upper: boolean;
  t: BoxT;
  onKey: (k: string) => void;
  hold: (e: React.MouseEvent) => void;
}

export function Keypad({ tab, band, upper, t, onKey, hold }: Props) {
  const keys = tab === 'num' ? numKeys(band) : letterKeys(band, upper);
  return (
    <div className={`mbx-pad mbx-pad-${tab}`}>
      {keys.map((k) => {
        const spoken = k === SHIFT ? t(upper ? 'mathBoxKeyLower' : 'mathBoxKeyUpper') : KEY_SPOKEN[k] ? t(KEY_SPOKEN[k] as BoxKey) : k;
        const face = k === SHIFT ? (upper ? 'abc' : 'ABC') : isTemplateKey(k) ? <Glyph latex={KEY_FACE[k]} label={spoken} em={18} /> : k;
        return (
          <button key={k} type="button" className="mbx-key" aria-label={spoken} aria-pressed={k === SHIFT ? upper : undefined} onMouseDown={hold} onClick={() => onKey(k)}>
            {face}
          </button>
        );
      })}
    </div>
  );
}
