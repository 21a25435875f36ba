// The page's audio context class, when it has one (older WebKit names it
// with a prefix).
export type AudioContextClass = new () => AudioContext;

export function audioContextClass(): AudioContextClass | null {
  if (typeof window === 'undefined') return null;
  const w = window as unknown as { AudioContext?: AudioContextClass; webkitAudioContext?: AudioContextClass };
  return w.AudioContext ?? w.webkitAudioContext ?? null;
}

/** Closes a context, ignoring that it may already be closed. */
export function closeQuietly(ctx: AudioContext | null | undefined): void {
  if (!ctx || ctx.state === 'closed') return;
  try {
    void ctx.close().catch(() => undefined);
  } catch {
    // already closing
  }
}
