// The top of the lobby while the class is locked: the title by what is known of the
// lock, the ask button (never hidden while the lock state is unknown, so the
// student cannot get stuck) and the lasting "still locked" warning.

import type { RefObject } from 'react';
import { Alert } from '../components/alert';
import { Button } from '../components/button';
import { RoomLanguageScope, useRoomT, type RoomLanguage } from '../i18n/language';
import { levelKey, lockedAskButton, type CopyLevel, type LockState } from '../logic/notice-page';

export interface LockedForm {
  lock: LockState;
  /** The last ask found the class still locked. */
  still: boolean;
  asking: boolean;
  onAskAgain(): void;
  level: CopyLevel | null;
}

export function LockedHead(p: { form: LockedForm; language: RoomLanguage | null; headingRef: RefObject<HTMLHeadingElement | null> }) {
  return (
    <RoomLanguageScope language={p.language ?? 'VI'}>
      <Head {...p} />
    </RoomLanguageScope>
  );
}

function Head({ form, headingRef }: { form: LockedForm; headingRef: RefObject<HTMLHeadingElement | null> }) {
  const t = useRoomT();
  const tl = (key: string) => t(levelKey(key, form.level));
  const unlocked = form.lock === 'unlocked';
  const button = lockedAskButton(form.lock);
  return (
    <>
      <h1 ref={headingRef} tabIndex={-1} className="wr-title">
        {unlocked ? tl('lockedRoomOpenT') : t('lockedRoomT')}
      </h1>
      {unlocked ? null : <p className="wr-text">{tl('lockedRoomText')}</p>}
      {form.still && !unlocked ? <Alert kind="warning" title={tl('lockedRoomStill')} /> : null}
      {button ? (
        <div className="wr-ask">
          <Button variant={button} student busy={form.asking} busyLabel={t('joiningLobby')} onClick={form.onAskAgain}>
            {t('lockedRoomAsk')}
          </Button>
        </div>
      ) : null}
    </>
  );
}
