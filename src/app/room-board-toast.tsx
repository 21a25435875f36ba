// The class board's one toast: it leaves after its time, and a toast meant
// for reading aloud offers "Nghe đọc to" where the device has a voice.

import { useEffect, useState } from 'react';
import { Toast } from '@moravine/classroom-kit/components/index';
import { speak, useCanSpeak, type BoardToast, type Translate } from '@moravine/classroom-kit/board/screens';

/** A toast without `long` or `ms` stays this long. */
export const TOAST_MS = 3200;
export const LONG_TOAST_MS = 6000;

/** How long a toast stays: its own time wins over `long`. */
export function toastMs(t: Pick<BoardToast, 'ms' | 'long'>): number {
  return t.ms ?? (t.long ? LONG_TOAST_MS : TOAST_MS);
}

/** The latest toast until its time is up; a newer one replaces it and starts its own time. */
export function useBoardToast(): [BoardToast | null, (t: BoardToast) => void] {
  const [toast, setToast] = useState<BoardToast | null>(null);
  useEffect(() => {
    if (!toast) return;
    const h = setTimeout(() => setToast(null), toastMs(toast));
    return () => clearTimeout(h);
  }, [toast]);
  return [toast, setToast];
}

/**
 * The toast slot over the board: always on the page (a live region that
 * exists before its text changes is read out), drawn only while a toast is
 * up; a toast for reading aloud offers its button as the toast's action.
 */
export function BoardToastLine({ toast, t, language }: { toast: BoardToast | null; t: Translate; language: 'VI' | 'EN' }) {
  const canSpeak = useCanSpeak(language);
  const speakable = !!toast?.speak && canSpeak;
  return (
    <div className="room-toast" data-shown={toast ? '' : undefined}>
      <Toast
        icon={toast?.icon ?? 'ph-check-circle'}
        kind={toast?.kind}
        action={speakable && toast ? { label: t('readAloud'), onClick: () => speak(toast.text, language) } : undefined}
      >
        <span data-part="board-toast" data-kind={toast?.kind}>
          {toast?.text ?? ''}
        </span>
        {toast?.detail ? <span className="kit-toast-detail">{toast.detail}</span> : null}
      </Toast>
    </div>
  );
}
