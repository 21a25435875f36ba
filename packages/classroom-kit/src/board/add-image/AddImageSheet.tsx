// The photo button of a student's own work and of a group board: a file
// from the computer or a webcam shot, prepared and queued at once on the
// page in view; the photo just added can be cropped and turned again. The
// pill beside the button tells what the queue is doing.

import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import type { BoardEngine } from '../engine/engine';
import { setRecentImage } from '../image-recent';
import { recentPhotoOf } from './recent-photo';
import { nextToastSeq, type BoardToast } from '../screens/toast-of';
import { prepareImage, type PreparedImage } from '../student-image/prepare';
import { engineImageQueue } from '../student-image/queue-of';
import { imageLimitOf, type ImageBoardKind, type StudentImageBackend } from '../student-image/types';
import { CropStep } from './CropStep';
import { eventToastOf, imagePillOf } from './pill';
import { ACCEPTED_FILES, addImageT } from './texts';
import { WebcamStep } from './WebcamStep';
import { ToolGlyph } from '../student-ui/glyphs';
import './add-image.css';

export interface AddImageSheetProps {
  engine: BoardEngine;
  kind: ImageBoardKind;
  backend: StudentImageBackend;
  onToast?: (t: BoardToast) => void;
  language?: 'VI' | 'EN';
}

/** Whether the computer has a camera; unknown counts as having one until known. */
function useHasCamera(): boolean {
  const [has, setHas] = useState(true);
  useEffect(() => {
    const media = typeof navigator !== 'undefined' ? navigator.mediaDevices : undefined;
    if (!media?.enumerateDevices) return;
    let gone = false;
    media.enumerateDevices().then(
      (list) => !gone && setHas(list.some((d) => d.kind === 'videoinput')),
      () => undefined,
    );
    return () => void (gone = true);
  }, []);
  return has;
}

export function AddImageSheet({ engine, kind, backend, onToast, language = 'VI' }: AddImageSheetProps) {
  const t = addImageT(language);
  const queue = engineImageQueue(engine);
  const snap = useSyncExternalStore(queue.subscribe, queue.getSnapshot, queue.getSnapshot);
  const fallback = imageLimitOf(kind);
  const max = snap.quota?.limit || fallback;
  const full = queue.full(fallback);
  const hasCamera = useHasCamera();
  const [menu, setMenu] = useState(false);
  const [step, setStep] = useState<'webcam' | 'crop' | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menuBox = useRef<HTMLDivElement>(null);
  const chooser = useRef<HTMLInputElement>(null);
  // The original of the photo just added: crop and rotate start from it.
  const kept = useRef<File | null>(null);
  const toastRef = useRef(onToast);
  toastRef.current = onToast;
  const toast = (text: string, k: 'info' | 'warn' = 'warn') => toastRef.current?.({ text, icon: k === 'warn' ? 'ph-warning' : 'ph-info', kind: k, long: false, seq: nextToastSeq() });

  useEffect(() => {
    queue.setBackend(backend);
    void queue.refreshQuota();
  }, [queue, backend]);

  useEffect(() => {
    const off = queue.onEvent((e) => {
      if (e.kind === 'placed') {
        if (kept.current) setRecentImage(engine, { assetId: e.assetId, edit: () => setStep('crop') });
        return;
      }
      const m = eventToastOf(e, kind, t);
      if (m) toast(m.text, m.kind);
    });
    return () => {
      off();
      setRecentImage(engine, null);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [queue, engine, kind, language]);

  useEffect(() => {
    if (!menu) return;
    const down = (e: PointerEvent) => {
      if (!menuBox.current?.contains(e.target as Node) && !button.current?.contains(e.target as Node)) setMenu(false);
    };
    document.addEventListener('pointerdown', down, true);
    return () => document.removeEventListener('pointerdown', down, true);
  }, [menu]);

  const queueOf = (p: PreparedImage) => queue.add(p, engine.getState().viewPageId);

  const take = async (file: File) => {
    setMenu(false);
    setStep(null);
    if (file.size > queue.maxBytes()) return toast(t('tooBig'));
    try {
      const p = await prepareImage(file);
      kept.current = file;
      queueOf(p);
    } catch {
      toast(t('unreadable'));
    }
  };

  const choose = () => {
    setMenu(false);
    setStep(null);
    chooser.current?.click();
  };

  const press = () => {
    if (full) return;
    if (!hasCamera) return choose();
    setMenu((m) => !m);
  };

  const pill = imagePillOf(snap, full, kind, max, t);
  const title = t(kind === 'group' ? 'titleGroup' : 'titleWork');
  return (
    <div className="aim" data-part="add-image" data-full={full ? '' : undefined}>
      <button
        ref={button}
        type="button"
        className="bst-tool aim-button"
        data-tool="image"
        aria-label={t('add')}
        title={t('add')}
        aria-disabled={full || undefined}
        aria-haspopup={hasCamera ? 'menu' : undefined}
        aria-expanded={hasCamera ? menu : undefined}
        onClick={press}
      >
        <ToolGlyph name="image" />
        <span className="bst-label">{t('add')}</span>
      </button>
      {menu ? (
        <div
          ref={menuBox}
          className="aim-menu"
          role="menu"
          data-part="add-image-menu"
          onKeyDown={(e) => {
            if (e.key !== 'Escape') return;
            e.stopPropagation();
            setMenu(false);
            button.current?.focus();
          }}
        >
          <button type="button" role="menuitem" autoFocus onClick={choose}>
            <span>{t('chooseFile')}</span>
            <small>{t('chooseFileSub')}</small>
          </button>
          {hasCamera ? (
            <button
              type="button"
              role="menuitem"
              onClick={() => {
                setMenu(false);
                setStep('webcam');
              }}
            >
              <span>{t('webcam')}</span>
              <small>{t('webcamSub')}</small>
            </button>
          ) : null}
          <p className="aim-limit">{t(kind === 'group' ? 'limitGroup' : 'limitWork', { max })}</p>
        </div>
      ) : null}
      {pill ? (
        pill.kind === 'failed' ? (
          <button type="button" className="aim-pill" data-part="image-pill" data-pill={pill.kind} onClick={() => queue.retry()}>
            {pill.text}
          </button>
        ) : (
          <span className="aim-pill" data-part="image-pill" data-pill={pill.kind} role="status">
            {pill.text}
          </span>
        )
      ) : null}
      <input
        ref={chooser}
        type="file"
        accept={ACCEPTED_FILES}
        hidden
        tabIndex={-1}
        data-part="add-image-file"
        onChange={(e) => {
          const f = e.currentTarget.files?.[0];
          e.currentTarget.value = '';
          if (f) void take(f);
        }}
      />
      {step === 'webcam' ? <WebcamStep t={t} title={title} onShot={(f) => void take(f)} onChooseFile={choose} onClose={() => setStep(null)} /> : null}
      {step === 'crop' && kept.current ? (
        <CropStep
          t={t}
          file={kept.current}
          putLabel={t(kind === 'group' ? 'putGroup' : 'putWork')}
          onPrepared={(p) => {
            setStep(null);
            if (selectedRecent(engine)) engine.deleteSelected();
            queueOf(p);
          }}
          onFailed={() => {
            setStep(null);
            toast(t('unreadable'));
          }}
          onClose={() => setStep(null)}
        />
      ) : null}
    </div>
  );
}

/** The recent photo, when it is selected alone and not locked: crop and rotate replaces it. */
function selectedRecent(engine: BoardEngine): boolean {
  return recentPhotoOf(engine, engine.getState()) !== null;
}
