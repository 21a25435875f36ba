import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { speak, voiceFor } from './speak';

class Utterance {
  lang = '';
  voice: unknown = null;
  onerror: unknown = null;
  constructor(readonly text: string) {}
}

function synth(langs: string[]) {
  const spoken: Utterance[] = [];
  const order: string[] = [];
  return {
    spoken,
    order,
    getVoices: () => langs.map((lang) => ({ lang }) as SpeechSynthesisVoice),
    speak: (u: Utterance) => (order.push('speak'), spoken.push(u)),
    cancel: () => order.push('cancel'),
  };
}

beforeEach(() => vi.stubGlobal('SpeechSynthesisUtterance', Utterance));
afterEach(() => vi.unstubAllGlobals());

describe('speak', () => {
  it('reads Vietnamese aloud with a Vietnamese voice, cancelling speech in progress first', () => {
    const s = synth(['en-US', 'vi-VN']);
    expect(speak('Bạn được viết', 'VI', s as never)).toBe(true);
    expect(s.order).toEqual(['cancel', 'speak']);
    expect([s.spoken[0]!.text, s.spoken[0]!.lang]).toEqual(['Bạn được viết', 'vi-VN']);
  });

  it.each([
    ['no Vietnamese voice', ['en-US'], 'VI', false],
    ['an English subject with an English voice', ['en-GB'], 'EN', true],
    ['no voices at all', [], 'VI', false],
  ] as const)('%s', (_, langs, language, ok) => {
    const s = synth([...langs]);
    expect(voiceFor(language, s as never) !== null).toBe(ok);
    expect(speak('x', language, s as never)).toBe(ok);
  });

  it('ignores a failing speech engine', () => {
    const s = { ...synth(['vi-VN']), speak: () => { throw new Error('busy'); } };
    expect(speak('x', 'VI', s as never)).toBe(false);
  });

  it('does nothing where the page has no speech', () => {
    expect(speak('x', 'VI', null)).toBe(false);
  });
});
