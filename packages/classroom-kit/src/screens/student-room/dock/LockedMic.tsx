// The mic while the teacher holds it locked: dimmed, crossed, a lock badge,
// disabled for assistive technology but pressable so a press says why. The
// bubble shows 4 s when the lock begins and again on each press; a lock
// back only because a speaking turn ended waits for a press.

import { useEffect, useState } from 'react';
import { ToolButton } from '../../../components/tool-button';
import type { Lookup } from '../../../i18n/language';
import { MIC_HINT_MS } from '../../../logic/stage';
import { micLockLineKey, type MicLock } from './dock-texts';

export interface LockedMicProps {
  lock: MicLock;
  /** The lock came back from a turn's end: no bubble by itself. */
  quiet?: boolean;
  t: Lookup;
  tier: Lookup;
  iconOnly: boolean;
  student?: boolean;
}

export function LockedMic({ lock, quiet, t, tier, iconOnly, student }: LockedMicProps) {
  const [pops, setPops] = useState(0);
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (!quiet) setPops((n) => n + 1);
  }, [lock]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    if (pops === 0) return;
    setShown(true);
    const id = setTimeout(() => setShown(false), MIC_HINT_MS);
    return () => clearTimeout(id);
  }, [pops]);
  const name = lock === 'GROUP' ? `${t('mic')} — ${t('groupsMicLockedNote')}` : t('micLockedAria');
  return (
    <span className="room-dock-media" data-part="dock-mic" data-state="locked" data-lock={lock}>
      <ToolButton icon="ph-microphone-slash" label={t('mic')} a11yLabel={name} iconOnly={iconOnly} student={student} locked onClick={() => setPops((n) => n + 1)} />
      {shown ? (
        <span className="room-bubble" role="status" data-part="mic-locked">
          {tier(micLockLineKey(lock))}
        </span>
      ) : null}
    </span>
  );
}
