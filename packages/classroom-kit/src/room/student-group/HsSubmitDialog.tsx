// Handing in the group's work: the picture of the board is taken once when
// the dialog opens, shown, and that same picture is handed in. Without a
// picture (it could not be drawn) the work is handed in without one.

import { useEffect, useRef, useState } from 'react';
import { Button } from '../../components/button';
import { useRoomT } from '../../i18n/language';

/** Wait for images when drawing the hand-in picture or a reference page (ms). */
export const SHOT_WAIT_MS = 1_500;

export interface HsSubmitDialogProps {
  group: string;
  /** Draws the viewed page; null or a rejection = no picture. */
  shoot(): Promise<Blob | null>;
  submit(shot: Blob | null): Promise<void>;
  onClose(): void;
}

type Shot = { state: 'taking' } | { state: 'ready'; blob: Blob | null; url: string | null };

export function HsSubmitDialog({ group, shoot, submit, onClose }: HsSubmitDialogProps) {
  const t = useRoomT();
  const [shot, setShot] = useState<Shot>({ state: 'taking' });
  const [sending, setSending] = useState(false);
  const no = useRef<HTMLButtonElement>(null);
  const shootOnce = useRef(shoot);
  useEffect(() => {
    let live = true;
    let url: string | null = null;
    shootOnce.current().then(
      (blob) => {
        url = blob ? previewUrl(blob) : null;
        if (live) setShot({ state: 'ready', blob, url });
      },
      () => live && setShot({ state: 'ready', blob: null, url: null }),
    );
    return () => {
      live = false;
      if (url) URL.revokeObjectURL(url);
    };
  }, []);
  useEffect(() => no.current?.focus(), []);
  const sendingRef = useRef(false);
  sendingRef.current = sending;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && !sendingRef.current) onClose();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [onClose]);
  const go = async () => {
    if (shot.state !== 'ready' || sending) return;
    setSending(true);
    try {
      await submit(shot.blob);
    } finally {
      setSending(false);
    }
  };
  return (
    <div className="hs-cover" data-part="group-submit-cover">
      <div className="hs-menu hs-submit" role="dialog" aria-modal="true" aria-labelledby="hs-submit-t" data-part="group-submit-dialog" data-shot={shot.state === 'taking' ? 'taking' : shot.blob ? 'ready' : 'none'}>
        <h2 id="hs-submit-t">{t('grpHsSubmitT')}</h2>
        <p>{t('grpHsSubmitText', { group })}</p>
        <div className="hs-submit-shot">
          {shot.state === 'taking' ? <span className="spinner" role="status" aria-busy="true" /> : shot.url ? <img src={shot.url} alt="" /> : null}
        </div>
        <div className="hs-menu-row">
          <Button ref={no} student variant="secondary" data-part="group-submit-no" onClick={onClose} disabled={sending}>
            {t('grpHsSubmitNo')}
          </Button>
          <Button student variant="primary" data-part="group-submit-go" busy={sending} disabled={shot.state !== 'ready'} onClick={() => void go()}>
            {t('grpHsSubmitGo')}
          </Button>
        </div>
      </div>
    </div>
  );
}

/** A preview address for the picture; without one the picture is still handed in. */
function previewUrl(blob: Blob): string | null {
  try {
    return URL.createObjectURL(blob);
  } catch {
    return null;
  }
}
