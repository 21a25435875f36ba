// The group room's leave menu: back to the main class (when the teacher
// allows it), leave the class, or stay. Escape or the cover means stay.

import { useEffect, useRef } from 'react';
import { useRoomT } from '../../i18n/language';

export interface HsLeaveMenuProps {
  group: string;
  showReturn: boolean;
  canReturn: boolean;
  onToMain?: () => void;
  onLeaveClass(): void;
  onStay(): void;
}

export function HsLeaveMenu({ group, showReturn, canReturn, onToMain, onLeaveClass, onStay }: HsLeaveMenuProps) {
  const t = useRoomT();
  const first = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    first.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onStay();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [onStay]);
  const toMain = showReturn && onToMain;
  return (
    <div className="hs-cover" data-part="group-leave-cover" onClick={(e) => e.target === e.currentTarget && onStay()}>
      <div className="hs-menu" role="dialog" aria-modal="true" aria-labelledby="hs-leave-t" data-part="group-leave">
        <h2 id="hs-leave-t">{t('grpHsLeaveT', { group })}</h2>
        {toMain ? (
          <div className="hs-menu-item">
            <button
              ref={first}
              type="button"
              className={`btn ${canReturn ? 'primary' : 'secondary'}`}
              aria-disabled={!canReturn || undefined}
              data-part="group-to-main"
              onClick={canReturn ? onToMain : undefined}
            >
              {t('grpHsToMain')}
            </button>
            <p>{t(canReturn ? 'grpHsToMainHint' : 'grpHsToMainOff')}</p>
          </div>
        ) : null}
        <button ref={toMain ? undefined : first} type="button" className="btn danger" data-part="group-leave-class" onClick={onLeaveClass}>
          {t('grpHsLeaveClass')}
        </button>
        <button type="button" className="btn ghost" data-part="group-stay" onClick={onStay}>
          {t('grpHsStay')}
        </button>
      </div>
    </div>
  );
}
