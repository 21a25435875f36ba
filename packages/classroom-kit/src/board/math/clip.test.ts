import { describe, expect, it, vi } from 'vitest';
import { capPaste, mathClip, PASTE_HTML_MAX, PASTE_TEXT_MAX, writeMathClip } from './clip';

describe('copying a formula', () => {
  it('escapes <, &, > and quotes in both texts', () => {
    const clip = mathClip('a<b \\text{"x" & y}>', 'a<b "x" & y>');
    expect(clip['text/plain']).toBe('a<b "x" & y>');
    expect(clip['text/html']).toBe(
      '<math xmlns="http://www.w3.org/1998/Math/MathML" data-moravine-board="math"><semantics>' +
        '<mrow><mtext>a&lt;b &quot;x&quot; &amp; y&gt;</mtext></mrow>' +
        '<annotation encoding="application/x-tex">a&lt;b \\text{&quot;x&quot; &amp; y}&gt;</annotation>' +
        '</semantics></math>',
    );
  });

  it('falls back to the LaTeX as plain text when the text form is empty, and keeps it in the annotation', () => {
    const clip = mathClip('\\frac{1}{2}', '');
    expect(clip['text/plain']).toBe('\\frac{1}{2}');
    expect(clip['text/html']).toContain('<mtext></mtext>');
    expect(clip['text/html']).toContain('<annotation encoding="application/x-tex">\\frac{1}{2}</annotation>');
  });

  it('writes both formats at once', () => {
    const data = { setData: vi.fn() };
    writeMathClip(data, 'x', 'x');
    expect(data.setData.mock.calls.map((c) => c[0])).toEqual(['text/plain', 'text/html']);
  });
});

describe('what a paste gives the engine', () => {
  it.each<[string, string, string, { text: number; html: number }]>([
    ['small pastes as they are', 'x^2', '<b>x</b>', { text: 3, html: 8 }],
    ['long text cut at the cap', 'a'.repeat(PASTE_TEXT_MAX + 10), '', { text: PASTE_TEXT_MAX, html: 0 }],
    ['oversized HTML dropped', 'x', 'h'.repeat(PASTE_HTML_MAX + 1), { text: 1, html: 0 }],
    ['HTML at the cap kept', 'x', 'h'.repeat(PASTE_HTML_MAX), { text: 1, html: PASTE_HTML_MAX }],
    ['HTML past the cap in bytes though not in characters dropped', 'x', 'ắ'.repeat(PASTE_HTML_MAX / 2), { text: 1, html: 0 }],
    ['two-byte HTML at the cap in bytes kept', 'x', 'é'.repeat(PASTE_HTML_MAX / 2), { text: 1, html: PASTE_HTML_MAX / 2 }],
  ])('%s', (_n, text, html, want) => {
    const got = capPaste(text, html);
    expect({ text: got.text.length, html: got.html.length }).toEqual(want);
  });

  it('never cuts a surrogate pair in half', () => {
    const text = 'a'.repeat(PASTE_TEXT_MAX - 1) + '𝑥';
    expect(capPaste(text, '').text).toBe('a'.repeat(PASTE_TEXT_MAX - 1));
  });
});
