// The video service's frame player: its script loaded once for the whole
// program on first need, and one player per shown video.

import { clampSeekMs, YT_READY_TIMEOUT_MS } from '../../logic/playback';
import type { DriverHooks, MediaDriver, MediaTimers } from './driver';

/** The part of the service's player this program uses. */
export interface YtPlayer {
  playVideo(): void;
  pauseVideo(): void;
  seekTo(seconds: number, allowSeekAhead: boolean): void;
  getCurrentTime(): number;
  getDuration(): number;
  getPlayerState(): number;
  setVolume(v: number): void;
  mute(): void;
  unMute(): void;
  getIframe?(): HTMLIFrameElement;
  destroy(): void;
}

interface YtApi {
  Player: new (el: HTMLElement, o: Record<string, unknown>) => YtPlayer;
}

type YtWindow = Window & { YT?: YtApi; onYouTubeIframeAPIReady?: () => void };

let loading: Promise<YtApi> | null = null;

/** Loads the script once; a script error resets the loading so a later attempt loads again. */
export function loadYoutubeApi(src: string, doc: Document = document): Promise<YtApi> {
  const w = doc.defaultView as YtWindow;
  if (w.YT?.Player) return Promise.resolve(w.YT);
  if (loading) return loading;
  loading = new Promise<YtApi>((resolve, reject) => {
    const before = w.onYouTubeIframeAPIReady;
    w.onYouTubeIframeAPIReady = () => {
      before?.();
      if (w.YT?.Player) resolve(w.YT);
    };
    const s = doc.createElement('script');
    s.async = true;
    s.src = src;
    s.onerror = () => {
      loading = null;
      s.remove();
      reject(new Error('the video player script did not load'));
    };
    doc.head.appendChild(s);
  });
  return loading;
}

export interface YoutubeOptions {
  scriptUrl: string;
  playerHost: string;
  timers: MediaTimers;
}

const PLAYING = 1;
const BUFFERING = 3;

export function youtubeDriver(host: HTMLElement, videoId: string, hooks: DriverHooks, o: YoutubeOptions): MediaDriver {
  const el = host.ownerDocument.createElement('div');
  host.appendChild(el);
  let player: YtPlayer | null = null;
  let ready = false;
  let gone = false;
  let volume = { v: 1, muted: false };
  const applyVolume = () => {
    if (!player || !ready) return;
    player.setVolume(Math.round(volume.v * 100));
    if (volume.muted) player.mute();
    else player.unMute();
  };
  // An embed blocked without an error never gets ready.
  const giveUp = o.timers.setTimeout(() => {
    if (!gone && !ready) hooks.onError();
  }, YT_READY_TIMEOUT_MS);
  loadYoutubeApi(o.scriptUrl, host.ownerDocument).then(
    (api) => {
      if (gone) return;
      player = new api.Player(el, {
        host: o.playerHost,
        videoId,
        width: '100%',
        height: '100%',
        playerVars: { controls: 0, disablekb: 1, modestbranding: 1, rel: 0, playsinline: 1, fs: 0, iv_load_policy: 3, origin: host.ownerDocument.defaultView?.location.origin },
        events: {
          onReady: () => {
            if (gone) return;
            ready = true;
            o.timers.clearTimeout(giveUp);
            player?.getIframe?.()?.setAttribute('tabindex', '-1');
            applyVolume();
            hooks.onChange();
          },
          onStateChange: () => !gone && hooks.onChange(),
          onError: () => !gone && hooks.onError(),
        },
      });
    },
    () => !gone && hooks.onError(),
  );
  const duration = () => (player && ready ? Math.round((player.getDuration() || 0) * 1000) : 0);
  return {
    ready: () => ready,
    playing: () => {
      const s = player && ready ? player.getPlayerState() : -1;
      return s === PLAYING || s === BUFFERING;
    },
    timeMs: () => (player && ready ? (player.getCurrentTime() || 0) * 1000 : 0),
    durationMs: duration,
    play: () => {
      player?.playVideo();
      return Promise.resolve();
    },
    pause: () => player?.pauseVideo(),
    seek: (ms) => player?.seekTo(clampSeekMs(ms, duration()) / 1000, true),
    setVolume: (v, muted) => {
      volume = { v: Math.min(1, Math.max(0, v)), muted };
      applyVolume();
    },
    destroy: () => {
      gone = true;
      o.timers.clearTimeout(giveUp);
      try {
        player?.destroy();
      } catch {
        // Already torn down with its frame.
      }
      el.remove();
    },
  };
}
