// Reading the room's toasts aloud at the youngest level: a toast shown on the
// board side offers "Nghe đọc to" and is read once, as it comes, while the
// board's read-aloud option is on. The device's speech sits behind
// `RoomSpeech`, so a page without voices (and a test) can stand in for it.

import { createContext, createElement, useContext, useSyncExternalStore, type ReactNode } from 'react';
import type { UiLevel } from '../../board/screens/levels';
import { speak, voiceFor } from '../../board/screens/speak';
import type { ToastSpec } from './toast-slot';

export interface RoomSpeech {
  /** Whether the device has a voice for the subject's language ("VI" or "EN"). */
  can(language: string): boolean;
  /** Reads the text aloud, cutting off speech in progress. */
  say(text: string, language: string): void;
  /** Told when the device's voices change. */
  subscribe(fn: () => void): () => void;
}

type VoiceEvents = Partial<Pick<SpeechSynthesis, 'addEventListener' | 'removeEventListener'>>;

/** The device's own speech synthesis. */
export const deviceSpeech: RoomSpeech = {
  can: (language) => voiceFor(language) !== null,
  say: (text, language) => void speak(text, language),
  subscribe: (fn) => {
    const s = (globalThis as { speechSynthesis?: VoiceEvents }).speechSynthesis;
    s?.addEventListener?.('voiceschanged', fn);
    return () => s?.removeEventListener?.('voiceschanged', fn);
  },
};

const SpeechContext = createContext<RoomSpeech>(deviceSpeech);

export function RoomSpeechProvider({ speech, children }: { speech: RoomSpeech; children?: ReactNode }) {
  return createElement(SpeechContext.Provider, { value: speech }, children);
}

/** The room's speech for the subject's language: whether it can, and the reader. */
export function useRoomSpeech(language: string): { can: boolean; say(text: string): void } {
  const speech = useContext(SpeechContext);
  const can = useSyncExternalStore(speech.subscribe, () => speech.can(language));
  return { can, say: (text) => speech.say(text, language) };
}

export interface ReadAloudContext {
  level: UiLevel;
  /** The toast shows on the board screens (or comes from a board). */
  boardSide: boolean;
  /** The read-aloud option of the board on view (on unless the teacher turned it off). */
  readAloud: boolean;
}

/**
 * The toast as the room shows it, and whether to read it at once. A toast
 * that comes already marked for reading is its sender's to read (a board
 * reads its own notices), so the room only offers the button.
 */
export function readAloudOf(spec: ToastSpec, c: ReadAloudContext): { spec: ToastSpec; sayNow: boolean } {
  if (spec.speak || c.level !== 'G1_2' || !c.boardSide || typeof spec.text !== 'string' || spec.text.trim() === '') return { spec, sayNow: false };
  return { spec: { ...spec, speak: true }, sayNow: c.readAloud };
}
