// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { flush, useBoardTestClock } from '../../engine/fake-clock';
import { mathBoard } from '../../engine/math-fixture';
import type { MathUiLevel, MathUnsaved, MathUnsavedReason } from '../mathedit';
import { RoomLanguageProvider } from '../../../i18n/language';
import { MathUnsavedView } from './MathUnsavedView';

useBoardTestClock();

beforeEach(() => {
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
});
afterEach(() => {
  cleanup();
  document.body.replaceChildren();
  vi.unstubAllGlobals();
});

/** A device speech engine whose voice list can arrive late, as browsers load it. */
function fakeSpeech(langs: string[]) {
  const listeners = new Set<() => void>();
  const synth = {
    voices: langs.map((lang) => ({ lang }) as SpeechSynthesisVoice),
    spoken: [] as { text: string; lang: string }[],
    getVoices() {
      return this.voices;
    },
    speak(u: { text: string; lang: string }) {
      this.spoken.push({ text: u.text, lang: u.lang });
    },
    cancel() {},
    addEventListener: (_: string, f: () => void) => listeners.add(f),
    removeEventListener: (_: string, f: () => void) => listeners.delete(f),
    arrive(lang: string) {
      this.voices = [...this.voices, { lang } as SpeechSynthesisVoice];
      for (const f of listeners) f();
    },
  };
  vi.stubGlobal('speechSynthesis', synth);
  vi.stubGlobal(
    'SpeechSynthesisUtterance',
    class {
      lang = '';
      voice: unknown = null;
      onerror: unknown = null;
      constructor(public text: string) {}
    },
  );
  return synth;
}

const item = (reason: MathUnsavedReason): MathUnsaved => ({ id: 'u1', pageId: 'p1', reason, x: 300, y: 300, color: 'black', fontSize: 56, bold: false, latex: 'x+1', text: 'x+1' });

async function view(o: { reason: MathUnsavedReason; grade: number; level?: MathUiLevel; student?: boolean; lang?: 'VI' | 'EN' }) {
  const r = await mathBoard();
  r.b.engine.setMathContext({ grade: o.grade });
  if (o.level) r.b.engine.setMathLevel(o.level);
  const acts = vi.spyOn(r.b.engine, 'mathUnsavedAct').mockImplementation(() => {});
  const tool = document.body.appendChild(Object.assign(document.createElement('button'), { textContent: 'Công thức' }));
  tool.dataset.tool = 'math';
  render(
    <RoomLanguageProvider language={o.lang ?? 'VI'}>
      <MathUnsavedView engine={r.b.engine} state={r.b.engine.getState()} item={item(o.reason)} scale={0.6} student={o.student ?? true} at={{ x: 300, y: 300 }} muted="#595676" />
    </RoomLanguageProvider>,
  );
  await act(flush);
  return { acts, tool, buttons: () => [...document.querySelectorAll('[data-math-unsaved] button')].map((b) => b.textContent) };
}

describe('the buttons of an unsaved formula', () => {
  it.each([
    { name: '"Đặt lại" places a formula of a changed page again', reason: 'page' as const, press: 'Đặt lại', act: 'again', toTool: false },
    { name: '"Đặt lại" places a deleted formula again', reason: 'gone' as const, press: 'Đặt lại', act: 'again', toTool: false },
    { name: '"Sửa" opens a formula that was too long', reason: 'toolarge' as const, press: 'Sửa', act: 'fix', toTool: false },
    { name: '"Bỏ" drops it and hands the focus to the formula tool', reason: 'gone' as const, press: 'Bỏ', act: 'drop', toTool: true },
    { name: '"Bỏ" drops one kept for lack of permission', reason: 'noperm' as const, press: 'Bỏ', act: 'drop', toTool: true },
  ])('$name', async ({ reason, press, act: what, toTool }) => {
    fakeSpeech([]);
    const v = await view({ reason, grade: 7 });
    fireEvent.click(screen.getByRole('button', { name: press }));
    expect(v.acts.mock.calls).toEqual([['u1', what]]);
    expect(document.activeElement === v.tool).toBe(toTool);
  });
});

describe('"Nghe" under an unsaved formula', () => {
  it.each([
    { name: 'a first-grader at the youngest level, with a Vietnamese voice', grade: 1, level: 'G1_2' as const, voices: ['vi-VN'], buttons: ['Nghe'] },
    { name: 'no voice for the class language', grade: 1, level: 'G1_2' as const, voices: ['en-US'], buttons: [] },
    { name: 'a third-grader at the middle level: a young child, but not the youngest level', grade: 3, level: 'G3_5' as const, voices: ['vi-VN'], buttons: [] },
    { name: 'an older student at the oldest level', grade: 7, level: 'G6_12' as const, voices: ['vi-VN'], buttons: ['Đặt lại', 'Bỏ'] },
    { name: 'a teacher looking at the board', grade: 1, level: 'G1_2' as const, voices: ['vi-VN'], student: false, buttons: [] },
  ])('$name', async ({ grade, level, voices, student, buttons }) => {
    fakeSpeech(voices);
    const v = await view({ reason: 'gone', grade, level, ...(student === undefined ? {} : { student }) });
    expect(v.buttons()).toEqual(buttons);
  });

  it('reads the sentence aloud in the class language', async () => {
    const synth = fakeSpeech(['en-GB']);
    await view({ reason: 'noperm', grade: 2, level: 'G1_2', lang: 'EN' });
    fireEvent.click(screen.getByRole('button', { name: 'Listen' }));
    expect(synth.spoken).toEqual([{ text: "Not on the board yet — it goes up when your teacher lets you write", lang: 'en-US' }]);
  });

  it('appears once the device has loaded its voices', async () => {
    const synth = fakeSpeech([]);
    const v = await view({ reason: 'noperm', grade: 2, level: 'G1_2' });
    expect(v.buttons()).toEqual([]);
    act(() => synth.arrive('vi-VN'));
    expect(v.buttons()).toEqual(['Nghe']);
    fireEvent.click(screen.getByRole('button', { name: 'Nghe' }));
    expect(synth.spoken).toEqual([{ text: 'Chưa được viết lên bảng — phép tính tự lên khi giáo viên cho viết', lang: 'vi-VN' }]);
  });
});
