// One shown media item behind the same few operations, whatever its kind,
// so that following the class never asks what plays.

export interface MediaDriver {
  ready(): boolean;
  playing(): boolean;
  timeMs(): number;
  /** 0 = not known. */
  durationMs(): number;
  /** Refused when the machine blocks playback without a gesture. */
  play(): Promise<void>;
  pause(): void;
  seek(ms: number): void;
  setVolume(volume: number, muted: boolean): void;
  destroy(): void;
}

/** What a driver tells its player: something changed, or the item failed to load. */
export interface DriverHooks {
  onChange(): void;
  onError(): void;
}

export interface MediaTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(h: unknown): void;
}

export const wallTimers: MediaTimers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

const finite = (n: number) => (Number.isFinite(n) ? n : 0);

/** An audio file: its element with the signed address, no native controls. */
export function audioDriver(el: HTMLAudioElement, hooks: DriverHooks): MediaDriver {
  const on = () => hooks.onChange();
  const err = () => hooks.onError();
  el.addEventListener('loadeddata', on);
  el.addEventListener('play', on);
  el.addEventListener('pause', on);
  el.addEventListener('error', err);
  return {
    ready: () => el.readyState >= 2,
    playing: () => !el.paused && !el.ended,
    timeMs: () => finite(el.currentTime) * 1000,
    durationMs: () => Math.round(finite(el.duration) * 1000),
    play: () => el.play(),
    pause: () => el.pause(),
    seek: (ms) => {
      el.currentTime = Math.max(0, ms / 1000);
    },
    setVolume: (v, muted) => {
      el.volume = Math.min(1, Math.max(0, v));
      el.muted = muted;
    },
    destroy: () => {
      el.removeEventListener('loadeddata', on);
      el.removeEventListener('play', on);
      el.removeEventListener('pause', on);
      el.removeEventListener('error', err);
      el.pause();
    },
  };
}

/** A web page: nothing plays, a virtual clock follows the commands so the follow rule and the health report work the same. */
export function pageDriver(now: () => number): MediaDriver {
  let base = 0;
  let since: number | null = null;
  return {
    ready: () => true,
    playing: () => since !== null,
    timeMs: () => base + (since === null ? 0 : now() - since),
    durationMs: () => 0,
    play: () => {
      if (since === null) since = now();
      return Promise.resolve();
    },
    pause: () => {
      if (since !== null) base += now() - since;
      since = null;
    },
    seek: (ms) => {
      base = ms;
      if (since !== null) since = now();
    },
    setVolume: () => {},
    destroy: () => {},
  };
}
