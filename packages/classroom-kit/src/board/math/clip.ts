// Copying a formula: the text form as plain text and, beside it, MathML that
// carries the LaTeX so that pasting back into a board restores the formula.

export const MATHML_NS = 'http://www.w3.org/1998/Math/MathML';

export interface MathClip {
  'text/plain': string;
  'text/html': string;
}

const ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

export const escapeMarkup = (s: string): string => s.replace(/[&<>"]/g, (c) => ESCAPES[c]!);

export function mathClip(latex: string, text: string): MathClip {
  const plain = text === '' ? latex : text;
  const html =
    `<math xmlns="${MATHML_NS}" data-moravine-board="math"><semantics>` +
    `<mrow><mtext>${escapeMarkup(text)}</mtext></mrow>` +
    `<annotation encoding="application/x-tex">${escapeMarkup(latex)}</annotation>` +
    `</semantics></math>`;
  return { 'text/plain': plain, 'text/html': html };
}

/** Both formats into a copy event's data. */
export function writeMathClip(data: Pick<DataTransfer, 'setData'>, latex: string, text: string): void {
  const clip = mathClip(latex, text);
  data.setData('text/plain', clip['text/plain']);
  data.setData('text/html', clip['text/html']);
}

/**
 * What of a clipboard the engine is given: longer text is cut, oversized HTML
 * dropped. Text is counted in UTF-16 units, HTML in UTF-8 bytes (what the
 * engine reads): at most 48 KiB and 64 KiB, well inside the engine's own bound.
 */
export const PASTE_TEXT_MAX = 16_384;
export const PASTE_HTML_MAX = 65_536;

/** Whether the HTML is over the cap in UTF-8 bytes (n units are n to 3n bytes). */
function overHtmlCap(html: string): boolean {
  if (html.length > PASTE_HTML_MAX) return true;
  if (html.length * 3 <= PASTE_HTML_MAX) return false;
  return new TextEncoder().encode(html).length > PASTE_HTML_MAX;
}

export function capPaste(text: string, html: string): { text: string; html: string } {
  let t = text;
  if (t.length > PASTE_TEXT_MAX) {
    t = t.slice(0, PASTE_TEXT_MAX);
    // Never half a surrogate pair.
    const last = t.charCodeAt(t.length - 1);
    if (last >= 0xd800 && last <= 0xdbff) t = t.slice(0, -1);
  }
  // Cut HTML would not parse as what it was; the text stands for it.
  return { text: t, html: overHtmlCap(html) ? '' : html };
}
