// The last seconds' tick: a 30 ms burst of white noise, decaying linearly,
// through a band-pass filter that alternates between two pitches. Audio
// that is missing or blocked plays nothing.

const BURST_S = 0.03;
const STOP_S = 0.035;
const RISE_S = 0.002;
const QUIET = 0.0001;
const PEAK = 0.35;

export const tickFrequency = (second: number) => (second % 2 === 1 ? 4_200 : 3_000);

/** White noise from the platform's cryptographic source, in −1…1, fading linearly to 0. */
export function noiseBurst(n: number, fill: (a: Uint32Array) => void = (a) => crypto.getRandomValues(a)): Float32Array {
  const out = new Float32Array(n);
  const chunk = 16_384; // getRandomValues takes at most 64 KiB at once
  for (let at = 0; at < n; at += chunk) {
    const a = new Uint32Array(Math.min(chunk, n - at));
    fill(a);
    for (let i = 0; i < a.length; i++) out[at + i] = (a[i]! / 0xffffffff) * 2 - 1;
  }
  for (let i = 0; i < n; i++) out[i] = out[i]! * (1 - i / n);
  return out;
}

type Ctx = Pick<AudioContext, 'sampleRate' | 'currentTime' | 'destination' | 'createBuffer' | 'createBufferSource' | 'createBiquadFilter' | 'createGain'>;

export function playTick(ctx: Ctx, second: number): void {
  try {
    const n = Math.max(1, Math.round(ctx.sampleRate * BURST_S));
    const buf = ctx.createBuffer(1, n, ctx.sampleRate);
    buf.getChannelData(0).set(noiseBurst(n));
    const src = ctx.createBufferSource();
    src.buffer = buf;
    const filter = ctx.createBiquadFilter();
    filter.type = 'bandpass';
    filter.frequency.value = tickFrequency(second);
    filter.Q.value = 6;
    const gain = ctx.createGain();
    const t = ctx.currentTime;
    gain.gain.setValueAtTime(QUIET, t);
    gain.gain.exponentialRampToValueAtTime(PEAK, t + RISE_S);
    gain.gain.exponentialRampToValueAtTime(QUIET, t + BURST_S);
    src.connect(filter);
    filter.connect(gain);
    gain.connect(ctx.destination);
    src.start(t);
    src.stop(t + STOP_S);
  } catch {
    // Blocked or closed audio: no tick.
  }
}

let shared: AudioContext | null | undefined;

/** The page's one audio context for ticks, or null where there is none. */
export function tickContext(): AudioContext | null {
  if (shared === undefined) {
    try {
      const C = (globalThis as { AudioContext?: typeof AudioContext }).AudioContext;
      shared = C ? new C() : null;
    } catch {
      shared = null;
    }
  }
  return shared;
}
