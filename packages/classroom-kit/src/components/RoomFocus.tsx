// What focus mode puts over the room: the watermark over the stage (the
// session's text, faint and repeated, so a photo of the screen still says
// whose screen it was) and, in a browser, the card that asks for the gesture
// full screen needs.

import { FOCUS_TEXTS } from '../logic/focus';
import { Button } from './button';
import { Dialog } from './dialog';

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
  return (
    <Dialog
      className="kit-focus-ask"
      titleId="kit-focus-ask-t"
      title={t.askTitle}
      text={t.askText}
      actions={
        <Button variant="primary" student onClick={onGo}>
          {t.askButton}
        </Button>
      }
    />
  );
}
