// The student's own star pill, and the list of their stars this lesson.

import { useEffect, useRef, useState } from 'react';
import type { Lookup } from '../../i18n/language';
import type { AgeBand } from '../props';
import { clock } from '../../logic/time';
import { STAR_REASON_KEY, starShowMine } from '../activities/stars';
import type { StarsView } from '../activities/types';

export function MyStarsPill({ stars, band, t }: { stars: StarsView | null; band?: AgeBand; t: Lookup }) {
  const [open, setOpen] = useState(false);
  const pill = useRef<HTMLButtonElement>(null);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      setOpen(false);
      pill.current?.focus();
    };
    const onDown = (e: PointerEvent) => {
      if (!box.current?.contains(e.target as Node) && !pill.current?.contains(e.target as Node)) setOpen(false);
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('pointerdown', onDown);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('pointerdown', onDown);
    };
  }, [open]);
  if (!stars || !starShowMine(stars)) return null;
  const n = stars.myCount;
  if (stars.mine.length === 0)
    return (
      <span className="act-star-pill" data-part="star-pill" title={t('starMine')}>
        ★ {n}
      </span>
    );
  return (
    <span className="act-star-mine">
      <button ref={pill} type="button" className="act-star-pill" data-part="star-pill" aria-label={`${t('starsMineOpen')}: ${n}`} title={t('starMine')} aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        ★ {n}
      </button>
      {open ? (
        <div ref={box} className="act-star-list" data-part="star-list" role="dialog" aria-label={t(band === 'LITTLE' ? 'starsMineHLittle' : 'starsMineH')}>
          <h2>{t(band === 'LITTLE' ? 'starsMineHLittle' : 'starsMineH')}</h2>
          <ul>
            {stars.mine.map((s) => (
              <li key={s.id}>
                <span>★ {t(STAR_REASON_KEY[s.reason])}</span> <time>{clock(Date.parse(s.givenAt))}</time>
              </li>
            ))}
          </ul>
        </div>
      ) : null}
    </span>
  );
}
