// Whether the page may start audio yet. A page opened by a reload or a link
// has had no user gesture, and audio started then hangs until one comes.
import { useEffect, useState } from 'react';
import { audioContextClass, closeQuietly } from './audio-context';

/** True when a fresh audio context already runs; true without audio support (nothing to wait for). */
export function audioCanStart(): boolean {
  const Ctx = audioContextClass();
  if (!Ctx) return true;
  let ctx: AudioContext | null = null;
  try {
    ctx = new Ctx();
    return ctx.state === 'running';
  } catch {
    return true;
  } finally {
    closeQuietly(ctx);
  }
}

const GESTURES = ['pointerdown', 'keydown'] as const;

/** Starts from `audioCanStart` and turns true at the first pointer or key press on the page. */
export function useAudioUnlocked(): boolean {
  const [unlocked, setUnlocked] = useState(audioCanStart);
  useEffect(() => {
    if (unlocked) return;
    const on = () => setUnlocked(true);
    for (const g of GESTURES) window.addEventListener(g, on, { capture: true, once: true });
    return () => {
      for (const g of GESTURES) window.removeEventListener(g, on, { capture: true });
    };
  }, [unlocked]);
  return unlocked;
}
