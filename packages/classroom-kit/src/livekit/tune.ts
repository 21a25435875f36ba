// The speaker test of the device check: four rising notes on the chosen
// output.
import { audioContextClass, closeQuietly } from './audio-context';

export const TUNE_NOTES_HZ = [523.25, 659.25, 783.99, 1046.5] as const;
export const TUNE_LEAD_S = 0.05;
export const TUNE_STEP_S = 0.45;
export const TUNE_PEAK = 0.25;
export const TUNE_ATTACK_S = 0.03;
export const TUNE_FADE_S = 0.42;
export const TUNE_CLOSE_MS = 2_500;

type SinkContext = AudioContext & { setSinkId?: (id: string) => Promise<void> };

/** Plays the tune; true when it could play (on `deviceId` when the platform can route there). */
export async function playTune(deviceId?: string): Promise<boolean> {
  const Ctx = audioContextClass();
  if (!Ctx) return false;
  let ctx: SinkContext | null = null;
  try {
    ctx = new Ctx() as SinkContext;
    if (deviceId && typeof ctx.setSinkId === 'function') await ctx.setSinkId(deviceId);
    if (ctx.state === 'suspended') await ctx.resume();
    const t0 = ctx.currentTime + TUNE_LEAD_S;
    TUNE_NOTES_HZ.forEach((hz, i) => {
      const c = ctx as SinkContext;
      const start = t0 + i * TUNE_STEP_S;
      const osc = c.createOscillator();
      osc.type = 'triangle';
      osc.frequency.value = hz;
      const gain = c.createGain();
      gain.gain.setValueAtTime(0, start);
      gain.gain.linearRampToValueAtTime(TUNE_PEAK, start + TUNE_ATTACK_S);
      gain.gain.exponentialRampToValueAtTime(0.001, start + TUNE_FADE_S);
      osc.connect(gain);
      gain.connect(c.destination);
      osc.start(start);
      osc.stop(start + TUNE_STEP_S);
    });
    const done = ctx;
    setTimeout(() => closeQuietly(done), TUNE_CLOSE_MS);
    return true;
  } catch {
    closeQuietly(ctx);
    return false;
  }
}
