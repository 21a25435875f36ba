// The share's pieces on screen: the dock button, the student's share bar,
// the problem note, the share frame and names cut in the middle.

import { useEffect, useRef, useState } from 'react';
import { Button } from '../components/button';
import { Icon } from '../components/icon';
import { Spinner } from '../components/spinner';
import type { Lookup } from '../i18n/language';
import type { SdkTrack } from '../livekit/room-sdk';
import { midName, SHARE_SLOW_POLL_MS, type CaptureProblem, type MyShare, type ShareButton, type ShellKind, type SourceLabel } from './model';
import './share.css';

export function MidName({ name }: { name: string }) {
  return <span title={name}>{midName(name)}</span>;
}

export function sourceText(t: Lookup, label: SourceLabel | null): string | null {
  if (!label) return null;
  return t(label.key, label.name ? { name: midName(label.name) } : undefined);
}

export function ShareDockButton({ button, t, onPress, buttonRef }: { button: ShareButton; t: Lookup; onPress(): void; buttonRef?: React.Ref<HTMLButtonElement> }) {
  if (!button.shown) return null;
  const label = t('shareScreen');
  const reason = button.locked ? t(button.reason.key, button.reason.vars) : null;
  return (
    <button
      ref={buttonRef}
      type="button"
      className="dock-btn share-dock-btn"
      data-part="share-button"
      data-state={button.pressed ? 'on' : button.locked ? 'locked' : 'off'}
      aria-pressed={button.pressed}
      aria-disabled={button.locked || undefined}
      aria-label={reason ? `${label} — ${reason}` : label}
      title={reason ?? label}
      onClick={() => {
        if (!button.locked) onPress();
      }}
    >
      <Icon name={button.locked ? 'ph-lock' : 'ph-monitor'} />
      <span className="dock-btn-label">{label}</span>
    </button>
  );
}

export function KidShareBar({ mine, t, onStop }: { mine: MyShare; t: Lookup; onStop(): void }) {
  const text = mine.phase === 'picking' ? t('sharePicking') : mine.phase === 'opening' ? t('shareOpening') : mine.staged ? t('shareKidLiveMe') : t('shareKidWait');
  return (
    <section className="share-bar" role="region" aria-label={t('shareRegion')} data-part="share-bar" data-phase={mine.phase} data-staged={mine.staged ? '' : undefined}>
      {mine.phase === 'live' ? <Icon name={mine.staged ? 'ph-eye' : 'ph-monitor'} /> : <Spinner />}
      <span className="share-bar-text" role="status">
        {text}
      </span>
      <Button variant="danger" data-part="share-stop" onClick={onStop}>
        {t('shareStop')}
      </Button>
    </section>
  );
}

export function KidShareProblem({ problem, shell, t, onAgain, onDismiss }: { problem: CaptureProblem; shell: ShellKind; t: Lookup; onAgain(): void; onDismiss(): void }) {
  if (problem === 'cancelled') return null;
  const title = problem === 'unsupported' ? t('shareUnsupported') : problem === 'failed' ? t('shareStartErr') : shell === 'macos' ? t('shareBlockedMacT') : t('shareKidBlockedT');
  const help = problem === 'blocked' && shell === 'macos' ? t('shareBlockedMac') : null;
  return (
    <div className="share-problem" role="status" aria-live="polite" data-part="share-problem" data-problem={problem}>
      <Icon name="ph-warning" />
      <div className="share-problem-text">
        <strong>{title}</strong>
        {help ? <p>{help}</p> : null}
      </div>
      {problem !== 'unsupported' ? (
        <Button variant="primary" data-part="share-again" onClick={onAgain}>
          {t('shareAgain')}
        </Button>
      ) : null}
      <Button variant="ghost" icon="ph-x" aria-label={t('shareDismiss')} data-part="share-dismiss" onClick={onDismiss} />
    </div>
  );
}

export type ShareTrack = SdkTrack | MediaStreamTrack;

const isSdkTrack = (t: ShareTrack): t is SdkTrack => typeof (t as SdkTrack).attach === 'function';

export interface ShareViewProps {
  track: ShareTrack | null;
  mode: 'viewer' | 'presenter';
  /** The sharer as the student calls them (viewer frames). */
  name?: string;
  source?: string | null;
  stopped?: boolean;
  student?: boolean;
  /** Whether the media library paused the stream for bandwidth. */
  paused?: () => boolean;
  t: Lookup;
}

/** The shared screen, whole and uncropped, with its pill and covers. */
export function ShareView({ track, mode, name, source, stopped, student = true, paused, t }: ShareViewProps) {
  const ref = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    const el = ref.current;
    if (!el || !track) return;
    if (isSdkTrack(track)) {
      track.attach(el);
      return () => void track.detach(el);
    }
    el.srcObject = typeof MediaStream === 'undefined' ? null : new MediaStream([track]);
    return () => void (el.srcObject = null);
  }, [track]);
  const slow = useSlow(paused);
  const pill = mode === 'presenter' ? t('sharePresenterPill') : `${t('shareViewerPill', { name: name ?? '' })}${source ? ` · ${source}` : ''}`;
  return (
    <div className="share-view" data-part="share-view" data-mode={mode} data-stopped={stopped ? '' : undefined}>
      <video ref={ref} className="share-video" autoPlay muted playsInline />
      <span className="share-pill" data-part="share-pill">
        <Icon name="ph-monitor" small />
        {pill}
      </span>
      {slow && !stopped ? (
        <>
          <div className="share-cover" role="status">
            <Spinner />
            {t('shareSlow')}
          </div>
          <span className="share-pill share-pill-warn">{t('shareNetWeak')}</span>
        </>
      ) : null}
      {stopped ? (
        <div className="share-cover share-cover-stopped" role="status" data-part="share-stopped">
          <strong>{t('shareTeacherStopped')}</strong>
          {student ? <span>{t('shareBackKid')}</span> : null}
        </div>
      ) : null}
    </div>
  );
}

function useSlow(paused: (() => boolean) | undefined): boolean {
  const [slow, setSlow] = useState(false);
  useEffect(() => {
    if (!paused) return setSlow(false);
    const id = setInterval(() => setSlow(paused()), SHARE_SLOW_POLL_MS);
    return () => clearInterval(id);
  }, [paused]);
  return slow;
}
