// The crop and rotate step of the photo just added: decoded again from the
// kept file, shown turned at 480 px; a drag on it chooses the part kept.

import { useEffect, useRef, useState } from 'react';
import { Dialog } from '../../components/dialog';
import type { CropRect, Rotation } from '../student-image/geometry';
import { decodeImage, prepareImage, type DecodedImage, type PreparedImage } from '../student-image/prepare';
import { dragTo, previewSize, released, startDrag, type CropDrag } from './crop';
import type { AddImageT } from './texts';

export interface CropStepProps {
  t: AddImageT;
  file: File;
  putLabel: string;
  onPrepared(p: PreparedImage): void;
  onFailed(): void;
  onClose(): void;
}

export function CropStep({ t, file, putLabel, onPrepared, onFailed, onClose }: CropStepProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [img, setImg] = useState<DecodedImage | null>(null);
  const [rotation, setRotation] = useState<Rotation>(0);
  const [crop, setCrop] = useState<CropRect | null>(null);
  const [busy, setBusy] = useState(false);
  const drag = useRef<CropDrag | null>(null);

  useEffect(() => {
    let gone = false;
    let got: DecodedImage | null = null;
    decodeImage(file).then(
      (d) => {
        if (gone) return d.close();
        got = d;
        setImg(d);
      },
      () => !gone && onFailed(),
    );
    return () => {
      gone = true;
      got?.close();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [file]);

  const size = img ? previewSize(img.w, img.h, rotation) : { w: 480, h: 360 };
  useEffect(() => {
    const c = canvas.current;
    const ctx = c?.getContext('2d');
    if (!c || !ctx || !img) return;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, c.width, c.height);
    const s = size.w / (rotation === 90 || rotation === 270 ? img.h : img.w);
    ctx.translate(size.w / 2, size.h / 2);
    ctx.rotate((rotation * Math.PI) / 180);
    ctx.drawImage(img.source, (-img.w * s) / 2, (-img.h * s) / 2, img.w * s, img.h * s);
  }, [img, rotation, size.w, size.h]);

  const at = (e: React.PointerEvent) => {
    const r = (e.currentTarget as HTMLElement).getBoundingClientRect();
    return { x: (e.clientX - r.left) / r.width, y: (e.clientY - r.top) / r.height, w: r.width, h: r.height };
  };
  const frame = crop ?? { x: 0, y: 0, w: 1, h: 1 };
  const put = async () => {
    setBusy(true);
    try {
      onPrepared(await prepareImage(file, { rotation, crop }));
    } catch {
      onFailed();
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      title={t('cropTitle')}
      className="aim-dialog"
      onCancel={onClose}
      actions={
        <>
          <button type="button" className="kit-btn kit-btn-primary" data-part="crop-put" disabled={busy || !img} onClick={() => void put()}>
            {busy ? t('preparing') : putLabel}
          </button>
          <button
            type="button"
            className="kit-btn"
            onClick={() => {
              setRotation(((rotation + 90) % 360) as Rotation);
              setCrop(null);
            }}
          >
            {t('rotate')}
          </button>
          {crop ? (
            <button type="button" className="kit-btn" onClick={() => setCrop(null)}>
              {t('undoCrop')}
            </button>
          ) : null}
          <button type="button" className="kit-btn" onClick={onClose}>
            {t('close')}
          </button>
        </>
      }
    >
      <p className="aim-sr">{t('cropHint')}</p>
      <div
        className="aim-crop"
        data-part="crop-area"
        style={{ width: size.w, height: size.h }}
        onPointerDown={(e) => {
          (e.currentTarget as HTMLElement).setPointerCapture?.(e.pointerId);
          const p = at(e);
          drag.current = startDrag(crop, p.x, p.y, p.w, p.h);
        }}
        onPointerMove={(e) => {
          if (!drag.current) return;
          const p = at(e);
          setCrop(dragTo(drag.current, p.x, p.y));
        }}
        onPointerUp={() => {
          drag.current = null;
          setCrop((c) => released(c));
        }}
      >
        <canvas ref={canvas} width={size.w} height={size.h} role="img" aria-label={t('preview')} />
        <div
          className="aim-frame"
          data-part="crop-frame"
          style={{ left: `${frame.x * 100}%`, top: `${frame.y * 100}%`, width: `${frame.w * 100}%`, height: `${frame.h * 100}%` }}
        >
          <i data-corner="nw" />
          <i data-corner="ne" />
          <i data-corner="sw" />
          <i data-corner="se" />
        </div>
      </div>
    </Dialog>
  );
}
