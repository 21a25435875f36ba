// The group room's leave menu: back to the main class (when the teacher
// allows it), leave the class, or stay. Escape or the cover means stay.

import { useEffect, useRef } from 'react';
import { Button } from '../../components/button';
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
            <Button
              ref={first}
              student
              variant={canReturn ? 'primary' : 'secondary'}
              aria-disabled={!canReturn || undefined}
              data-part="group-to-main"
              onClick={canReturn ? onToMain : undefined}
            >
              {t('grpHsToMain')}
            </Button>
            <p>{t(canReturn ? 'grpHsToMainHint' : 'grpHsToMainOff')}</p>
          </div>
        ) : null}
        <Button ref={toMain ? undefined : first} student variant="danger" data-part="group-leave-class" onClick={onLeaveClass}>
          {t('grpHsLeaveClass')}
        </Button>
        <Button student variant="ghost" data-part="group-stay" onClick={onStay}>
          {t('grpHsStay')}
        </Button>
      </div>
    </div>
  );
}
