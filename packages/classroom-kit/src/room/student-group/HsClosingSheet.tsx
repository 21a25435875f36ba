// The sheet that sees a student back from the group room when the group is
// called back or ends; it closes by itself 5 s after it appeared.

import { useEffect, useRef, useState } from 'react';
import { useRoomT } from '../../i18n/language';
import type { GroupTier } from '../../logic/group-tier';
import { clock } from '../../logic/time';
import { CLOSING_MS } from '../groups/constants';
import type { HsClosing } from './use-hs-group';

export interface HsClosingSheetProps {
  closing: HsClosing;
  tier: GroupTier;
  /** Own stars given at or after a time (ms). */
  starsSince?: (sinceMs: number) => number;
  onClose(): void;
}

export function HsClosingSheet({ closing, tier, starsSince, onClose }: HsClosingSheetProps) {
  const t = useRoomT();
  const [left, setLeft] = useState(Math.ceil(CLOSING_MS / 1000));
  const btn = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    btn.current?.focus();
    const opened = Date.now();
    const tick = setInterval(() => setLeft(Math.max(0, Math.ceil((CLOSING_MS - (Date.now() - opened)) / 1000))), 1000);
    const done = setTimeout(onClose, CLOSING_MS);
    return () => {
      clearInterval(tick);
      clearTimeout(done);
    };
  }, [closing, onClose]);
  const little = tier === 'EARLY';
  const stars = closing.since !== null && starsSince ? starsSince(closing.since) : 0;
  return (
    <div
      className="hs-closing"
      role="dialog"
      aria-modal="true"
      data-part="group-closing"
      onKeyDown={(e) => {
        if (e.key === 'Escape') onClose();
      }}
    >
      <p className="eyebrow">{t('grpHsCloseEyebrow', { group: closing.group })}</p>
      {closing.submittedAt ? (
        <>
          <h2>{t(little ? 'grpHsCloseDoneLittle' : 'grpHsCloseDone')}</h2>
          <p>{t('grpHsCloseDoneSub', { at: clock(Date.parse(closing.submittedAt)) })}</p>
          {closing.submissionUrl ? <img src={closing.submissionUrl} alt="" /> : null}
        </>
      ) : (
        <>
          <h2>{t('grpHsCloseTimeUp')}</h2>
          <p>{t('grpHsCloseTimeUpSub')}</p>
        </>
      )}
      {stars > 0 ? <p className="hs-closing-stars">{t(little ? 'grpHsCloseStarLittle' : 'grpHsCloseStar', { count: stars })}</p> : null}
      <button ref={btn} type="button" className="btn primary" onClick={onClose}>
        {t('grpHsCloseNow')}
      </button>
      <p className="hint">{t('grpHsCloseAuto', { count: left })}</p>
    </div>
  );
}
