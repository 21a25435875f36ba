// What focus mode puts over the room: the watermark over the stage (the
// session's text, faint and repeated, so a photo of the screen still says
// whose screen it was) and, in a browser, the card that asks for the gesture
// full screen needs.

import { useEffect, useRef } from 'react';
import { FOCUS_TEXTS } from '../logic/focus';
import { Button } from './button';
import { trapTab } from './focus';

export const WATERMARK_COPIES = 96;

export interface WatermarkProps {
  /** The session's watermark text; empty or missing draws nothing. */
  text: string | null | undefined;
  /** The content below is still loading. */
  sending?: boolean;
}

export function Watermark({ text, sending = false }: WatermarkProps) {
  const t = text?.trim() ?? '';
  if (t === '') return null;
  return (
    <div
      className="kit-watermark"
      data-component="Comp_Watermark"
      data-sending={sending ? '' : undefined}
      aria-hidden="true"
      style={{
        position: 'absolute',
        inset: 0,
        overflow: 'hidden',
        pointerEvents: 'none',
        userSelect: 'none',
        opacity: 'var(--opacity-watermark, .08)',
        display: 'grid',
        gridTemplateColumns: 'repeat(8, 1fr)',
        gridTemplateRows: 'repeat(12, 1fr)',
        placeItems: 'center',
      }}
    >
      {Array.from({ length: WATERMARK_COPIES }, (_, i) => (
        <span key={i} style={{ transform: 'rotate(-24deg)', whiteSpace: 'nowrap', fontSize: 14 }}>
          {t}
        </span>
      ))}
    </div>
  );
}

export interface FullscreenCardProps {
  language: 'VI' | 'EN';
  /** Called in the press itself: the browser grants full screen only within a gesture. */
  onGo(): void;
}

/** The modal card of a browser in focus mode outside full screen. */
export function FullscreenCard({ language, onGo }: FullscreenCardProps) {
  const t = FOCUS_TEXTS[language === 'EN' ? 'en' : 'vi'];
  const box = useRef<HTMLDivElement>(null);
  const go = useRef<HTMLButtonElement>(null);
  useEffect(() => go.current?.focus(), []);
  return (
    <div className="kit-focus-ask" data-component="Comp_FocusAsk" style={{ position: 'fixed', inset: 0, display: 'grid', placeItems: 'center', background: 'rgba(0, 0, 0, 0.45)', zIndex: 1000 }}>
      <div
        ref={box}
        role="dialog"
        aria-modal="true"
        aria-labelledby="kit-focus-ask-t"
        aria-describedby="kit-focus-ask-d"
        onKeyDown={(e) => box.current && trapTab(e, box.current)}
        style={{ maxWidth: 420, padding: 24, borderRadius: 16, background: 'var(--color-surface, #fff)', display: 'grid', gap: 12 }}
      >
        <h2 id="kit-focus-ask-t">{t.askTitle}</h2>
        <p id="kit-focus-ask-d">{t.askText}</p>
        <Button ref={go} variant="primary" student onClick={onGo}>
          {t.askButton}
        </Button>
      </div>
    </div>
  );
}
