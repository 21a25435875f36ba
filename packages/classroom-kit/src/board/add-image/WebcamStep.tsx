// The webcam step: the camera opens (video only, the rear one preferred),
// "Chụp" takes the current frame as a JPEG; a refused camera says how to
// allow it and offers the file chooser. The tracks stop when the step goes.

import { useEffect, useRef, useState } from 'react';
import { Dialog } from '../../components/dialog';
import { WEBCAM_QUALITY, type AddImageT } from './texts';

export interface WebcamStepProps {
  t: AddImageT;
  title: string;
  onShot(file: File): void;
  onChooseFile(): void;
  onClose(): void;
}

export function WebcamStep({ t, title, onShot, onChooseFile, onClose }: WebcamStepProps) {
  const video = useRef<HTMLVideoElement>(null);
  const [state, setState] = useState<'opening' | 'live' | 'denied'>('opening');
  useEffect(() => {
    let stream: MediaStream | null = null;
    let gone = false;
    const media = typeof navigator !== 'undefined' ? navigator.mediaDevices : undefined;
    if (!media?.getUserMedia) {
      setState('denied');
      return;
    }
    media.getUserMedia({ video: { facingMode: { ideal: 'environment' } }, audio: false }).then(
      (s) => {
        if (gone) return s.getTracks().forEach((tr) => tr.stop());
        stream = s;
        const v = video.current;
        if (!v) return;
        v.srcObject = s;
        v.onplaying = () => setState('live');
        void v.play().catch(() => undefined);
      },
      () => !gone && setState('denied'),
    );
    return () => {
      gone = true;
      stream?.getTracks().forEach((tr) => tr.stop());
    };
  }, []);

  const shoot = () => {
    const v = video.current;
    if (!v || !v.videoWidth) return;
    const c = document.createElement('canvas');
    c.width = v.videoWidth;
    c.height = v.videoHeight;
    c.getContext('2d')?.drawImage(v, 0, 0);
    c.toBlob(
      (b) => {
        c.width = 0;
        c.height = 0;
        if (b) onShot(new File([b], 'webcam.jpg', { type: 'image/jpeg' }));
      },
      'image/jpeg',
      WEBCAM_QUALITY,
    );
  };

  const denied = state === 'denied';
  return (
    <Dialog
      title={title}
      className="aim-dialog"
      onCancel={onClose}
      actions={
        <>
          {denied ? (
            <button type="button" className="kit-btn" onClick={onChooseFile}>
              {t('chooseFile')}
            </button>
          ) : (
            <>
              <button type="button" className="kit-btn kit-btn-primary" data-part="webcam-shoot" disabled={state !== 'live'} onClick={shoot}>
                {t('shoot')}
              </button>
              <button type="button" className="kit-btn" onClick={onChooseFile}>
                {t('otherFile')}
              </button>
            </>
          )}
          <button type="button" className="kit-btn" onClick={onClose}>
            {t('close')}
          </button>
        </>
      }
    >
      {denied ? (
        <div className="aim-denied" data-part="webcam-denied">
          <p>{t('cameraDenied')}</p>
          <p>{t('cameraHow')}</p>
        </div>
      ) : (
        <div className="aim-webcam" data-state={state}>
          <video ref={video} muted playsInline />
          {state === 'opening' ? <p className="aim-opening">{t('cameraOpening')}</p> : null}
        </div>
      )}
    </Dialog>
  );
}
