// The player of a media tab on the stage: a video, an audio file or a web
// page, following the class's playback without controls of its own. It
// reports through the class board's sync whether it really plays, rebuilds
// itself after a failed load and asks for a tap when the machine will not
// start playback by itself.

import { useEffect, useMemo, useRef, useSyncExternalStore } from 'react';
import { playbackLabel } from '../../logic/playback';
import type { StageTab } from '../stage/types';
import { audioDriver, pageDriver, wallTimers, type MediaTimers } from './driver';
import { mediaDisplay } from './display';
import { MediaFollower, mediaItemOf, type FollowStage, type MediaItem } from './follower';
import { MediaIcon, type MediaIconName } from './icons';
import { mediaSettings } from './settings';
import { mediaT, type MediaTextKey } from './texts';
import { useSourceChip } from './use-source-chip';
import { useWebFrame } from './use-web-frame';
import { hostOf, webFrameAddress } from './web-address';
import { youtubeDriver } from './youtube';
import { Button } from '../../components/button';
import './media-player.css';

export interface MediaStageProps {
  stage: FollowStage;
  tab: StageTab;
  /** The student machine; this program has no other side. */
  side: 'hs';
  live: boolean;
  /** The student may act inside the frame. */
  interactive: boolean;
  language?: 'VI' | 'EN';
  timers?: MediaTimers;
  now?(): number;
}

const KIND_ICON: Record<MediaItem['kind'], MediaIconName> = { youtube: 'play-circle', audio: 'waveform', web: 'link' };
const PAUSE_KEY = { finished: 'mediaFinished', paused: 'mediaPaused', waiting: 'mediaWaiting' } as const;
const LOADING_KEY = { page: 'mediaLoadingPage', audio: 'mediaLoadingAudio', video: 'mediaLoadingVideo' } as const;

const monotonic = () => performance.now();
const docVisible = () => typeof document === 'undefined' || document.visibilityState !== 'hidden';

export function MediaStage(p: MediaStageProps) {
  const timers = p.timers ?? wallTimers;
  const now = p.now ?? monotonic;
  const t = mediaT(p.language);
  const holder = useRef<HTMLDivElement>(null);
  const item = mediaItemOf(p.tab);
  const kind = item?.kind ?? 'web';
  const follower = useMemo(
    () =>
      new MediaFollower({
        stage: p.stage,
        boardId: p.tab.boardId,
        timers,
        now,
        visible: docVisible,
        build: (it, hooks) => {
          const host = holder.current!;
          if (it.kind === 'audio') {
            const el = host.ownerDocument.createElement('audio');
            el.preload = 'auto';
            el.controls = false;
            el.appendChild(Object.assign(host.ownerDocument.createElement('track'), { kind: 'captions' }));
            host.appendChild(el);
            const d = audioDriver(el, hooks);
            el.src = it.url ?? '';
            return { ...d, destroy: () => (d.destroy(), el.removeAttribute('src'), el.remove()) };
          }
          if (it.kind === 'youtube') {
            const s = mediaSettings();
            return youtubeDriver(host, it.videoId!, hooks, { scriptUrl: s.youtubeScriptUrl, playerHost: s.youtubeHost, timers });
          }
          return pageDriver(now);
        },
      }),
    // One follower per tab; the stage and clocks stay for the player's life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [p.stage, p.tab.boardId],
  );
  useEffect(() => {
    follower.start();
    return () => follower.stop();
  }, [follower]);
  const media = useSyncExternalStore(follower.subscribe, follower.getState, follower.getState);
  const policy = mediaSettings();
  const pageUrl = kind === 'web' ? webFrameAddress(item?.url, policy) : null;
  const web = useWebFrame(pageUrl, timers);
  const chip = useSourceChip(item?.materialId ?? '', kind !== 'audio', timers);
  const target = follower.target();
  const view = mediaDisplay({
    kind,
    materialId: item?.materialId ?? '',
    commandState: target.view.state,
    commandMs: target.view.positionMs,
    targetMs: target.ms,
    ended: target.ended,
    serverDurationMs: item?.durationMs ?? 0,
    media,
    pageLoading: !!pageUrl && !web.loaded && !web.failed,
  });
  const name = p.tab.title;
  const label = kind === 'youtube' ? t('mediaVideoLabel', { name }) : kind === 'audio' ? t('mediaAudioLabel', { name }) : t('mediaWebLabel', { host: hostOf(item?.url) });
  const chipText = kind === 'youtube' ? t('mediaChipVideo', { name }) : kind === 'audio' ? t('mediaChipAudio', { name }) : t('mediaChipWeb', { name });
  const inert = !p.interactive && kind !== 'audio';
  const errorKey: MediaTextKey = kind === 'audio' ? 'mediaErrorAudio' : 'mediaErrorVideo';
  const notice = view.tap ? (
    <div className="media-notice" data-part="media-tap" role="status">
      <span>{t(kind === 'audio' ? 'mediaTapAudio' : 'mediaTapVideo')}</span>
      <button type="button" className="kit-btn kit-btn-primary" onClick={() => void follower.tapPlay()}>
        {t('mediaTapButton')}
      </button>
    </div>
  ) : view.error ? (
    <div className="media-notice" data-part="media-error" role="alert">
      {t(errorKey)}
    </div>
  ) : null;
  return (
    <section
      className="media-stage"
      data-part="media-stage"
      data-kind={kind}
      data-board={p.tab.boardId}
      data-ready={media.snap.ready && media.snap.key === item?.materialId ? '' : undefined}
      data-playing={media.snap.playing ? '' : undefined}
      data-broken={media.broken ? '' : undefined}
      data-attempt={media.attempt}
      aria-label={label}
      onPointerEnter={chip.show}
    >
      <div className="media-chip" data-part="media-chip" data-faded={chip.faded ? '' : undefined}>
        <MediaIcon name={KIND_ICON[kind]} />
        <span>{chipText}</span>
      </div>
      <div className="media-frame" inert={inert || undefined} data-inert={inert ? '' : undefined}>
        <div ref={holder} className={kind === 'audio' ? 'media-audio-holder' : 'media-video-holder'} />
        {kind === 'audio' ? (
          <div className="media-audio">
            <MediaIcon name="music-notes" />
            <span className="media-audio-name">{name}</span>
            {notice}
          </div>
        ) : null}
        {kind === 'web' && pageUrl && !web.failed ? (
          <iframe
            key={web.key}
            className="media-web"
            data-part="media-web"
            src={pageUrl}
            title={label}
            sandbox="allow-scripts allow-same-origin allow-forms allow-presentation"
            referrerPolicy="strict-origin-when-cross-origin"
            loading="lazy"
            onLoad={web.onLoad}
          />
        ) : null}
      </div>
      {view.loading ? (
        <div className="media-loading" data-part="media-loading">
          {t(LOADING_KEY[view.loading])}
        </div>
      ) : null}
      {view.pause ? (
        <div className="media-pause" data-part="media-pause" data-pause={view.pause}>
          <MediaIcon name="pause" />
          <span>{t(PAUSE_KEY[view.pause])}</span>
        </div>
      ) : null}
      {kind !== 'audio' ? notice : null}
      {kind === 'web' && (web.failed || !pageUrl) ? (
        <div className="media-notice" data-part="media-page-failed" role="alert">
          <span>{t('mediaPageFailed')}</span>
          {pageUrl ? (
            <Button icon="ph-arrow-clockwise" onClick={web.rebuild}>
              {t('mediaPageRetry')}
            </Button>
          ) : null}
        </div>
      ) : null}
      {kind === 'web' && web.away && !web.failed ? (
        <button type="button" className="kit-btn media-back" data-part="media-page-back" onClick={web.rebuild}>
          {t('mediaPageBack')}
        </button>
      ) : null}
      {kind !== 'web' ? <Progress positionMs={view.positionMs} durationMs={view.durationMs} /> : null}
    </section>
  );
}

function Progress({ positionMs, durationMs }: { positionMs: number; durationMs: number }) {
  const fill = durationMs > 0 ? Math.min(100, (positionMs / durationMs) * 100) : 0;
  return (
    <div className="media-progress" data-part="media-progress">
      <div className="media-track">
        <div className="media-fill" style={{ width: `${fill}%` }} />
      </div>
      <span className="media-time" data-part="media-time">
        {playbackLabel(positionMs, durationMs)}
      </span>
    </div>
  );
}
