// Reading notices aloud at the youngest level, only where the device has a
// voice for the subject's language.

import { useEffect, useState } from 'react';

type Synth = Pick<SpeechSynthesis, 'getVoices' | 'speak' | 'cancel'> & Partial<Pick<SpeechSynthesis, 'addEventListener' | 'removeEventListener'>>;

function synth(): Synth | null {
  const s = (globalThis as { speechSynthesis?: Synth }).speechSynthesis;
  return s && typeof s.getVoices === 'function' ? s : null;
}

const prefixOf = (language: string) => (language === 'EN' ? 'en' : 'vi');

/** The first voice whose language begins with the subject's ("vi" or "en"). */
export function voiceFor(language: string, s: Synth | null = synth()): SpeechSynthesisVoice | null {
  if (!s) return null;
  const prefix = prefixOf(language);
  try {
    return s.getVoices().find((v) => v.lang.toLowerCase().startsWith(prefix)) ?? null;
  } catch {
    return null;
  }
}

/** Reads text aloud, cancelling any speech in progress; false when there is no voice. */
export function speak(text: string, language: string, s: Synth | null = synth()): boolean {
  const voice = voiceFor(language, s);
  const Utterance = (globalThis as { SpeechSynthesisUtterance?: typeof SpeechSynthesisUtterance }).SpeechSynthesisUtterance;
  if (!s || !voice || !Utterance || !text.trim()) return false;
  try {
    s.cancel();
    const u = new Utterance(text);
    u.lang = prefixOf(language) === 'en' ? 'en-US' : 'vi-VN';
    u.voice = voice;
    // A failed utterance leaves the text on screen; nothing else to do.
    u.onerror = () => undefined;
    s.speak(u);
    return true;
  } catch {
    return false;
  }
}

/** Whether the device has a voice for the language, re-read when the voice list changes. */
export function useCanSpeak(language: string): boolean {
  const [can, setCan] = useState(() => voiceFor(language) !== null);
  useEffect(() => {
    const s = synth();
    const read = () => setCan(voiceFor(language, s) !== null);
    read();
    if (!s?.addEventListener) return;
    s.addEventListener('voiceschanged', read);
    return () => s.removeEventListener?.('voiceschanged', read);
  }, [language]);
  return can;
}
