// The audio outputs the student can choose between, when the platform lets
// the page route audio to one.
import { audioContextClass } from './audio-context';

export interface Speaker {
  deviceId: string;
  label: string;
}

export function canChooseSpeaker(): boolean {
  const Ctx = audioContextClass();
  return !!Ctx && typeof (Ctx.prototype as { setSinkId?: unknown }).setSinkId === 'function';
}

/** The outputs with an id, without the virtual "default"; none when outputs cannot be chosen or read. */
export async function listSpeakers(): Promise<Speaker[]> {
  if (!canChooseSpeaker()) return [];
  try {
    const devices = (await navigator.mediaDevices?.enumerateDevices?.()) ?? [];
    return devices
      .filter((d) => d.kind === 'audiooutput' && d.deviceId && d.deviceId !== 'default')
      .map((d) => ({ deviceId: d.deviceId, label: d.label }));
  } catch {
    return [];
  }
}
