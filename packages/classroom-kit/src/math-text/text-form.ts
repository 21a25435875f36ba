// A formula's readable text form, shown where it cannot be drawn (the
// module not loaded yet, or failed, or the LaTeX unsupported).

/** Commands kept as a symbol; any other is dropped. */
export const TEXT_SYMBOLS: Readonly<Record<string, string>> = {
  sqrt: '√',
  pi: 'π',
  le: '≤',
  leq: '≤',
  ge: '≥',
  geq: '≥',
  ne: '≠',
  neq: '≠',
  pm: '±',
  degree: '°',
  circ: '°',
  infty: '∞',
};

const FRAC = /\\frac\s*\{([^{}]*)\}\s*\{([^{}]*)\}/g;
const FRAC_PASSES = 4;
// Escaped characters that read as themselves; spacing commands read as a space.
const ESCAPED: Readonly<Record<string, string>> = { '%': '%', $: '$', '&': '&', '#': '#', _: '_', ',': ' ', ';': ' ', ':': ' ', '!': '', ' ': ' ', '\\': ' ' };
const BRACE_OPEN = '\u0001';
const BRACE_CLOSE = '\u0002';

/** The end (exclusive) of the brace group opening at `at`, or -1. */
function groupEnd(s: string, at: number): number {
  let depth = 0;
  for (let i = at; i < s.length; i++) {
    if (s[i] === '\\') i++;
    else if (s[i] === '{') depth++;
    else if (s[i] === '}' && --depth === 0) return i + 1;
  }
  return -1;
}

/** `\sqrt{x}` as √x, a longer root as √(…); an optional index is dropped. */
function roots(s: string): string {
  let out = '';
  let i = 0;
  for (;;) {
    const at = s.indexOf('\\sqrt', i);
    if (at < 0 || /[a-zA-Z]/.test(s[at + 5] ?? '')) {
      if (at < 0) return out + s.slice(i);
      out += s.slice(i, at + 5);
      i = at + 5;
      continue;
    }
    out += s.slice(i, at);
    let j = at + 5;
    while (s[j] === ' ') j++;
    if (s[j] === '[') {
      const close = s.indexOf(']', j);
      if (close > 0) j = close + 1;
      while (s[j] === ' ') j++;
    }
    const end = s[j] === '{' ? groupEnd(s, j) : -1;
    if (end < 0) {
      out += '√';
      i = j;
      continue;
    }
    const inner = roots(s.slice(j + 1, end - 1)).trim();
    out += [...inner].length === 1 ? `√${inner}` : `√(${inner})`;
    i = end;
  }
}

export function latexToText(latex: string): string {
  let s = latex;
  for (let pass = 0; pass < FRAC_PASSES; pass++) {
    const next = s.replace(FRAC, '$1/$2');
    if (next === s) break;
    s = next;
  }
  s = s
    .replace(/\\square(?![a-zA-Z])/g, '□')
    .replace(/\\times(?![a-zA-Z])/g, '×')
    .replace(/\\div(?![a-zA-Z])/g, ':')
    .replace(/\\cdot(?![a-zA-Z])/g, '·')
    .replace(/\^\{\s*2\s*\}|\^2/g, '²')
    .replace(/\^\{\s*3\s*\}|\^3/g, '³')
    .replace(/\^\{([^{}]*)\}/g, '^$1')
    .replace(/\\(left|right)(?![a-zA-Z])/g, '');
  s = roots(s);
  s = s
    .replace(/\\\{/g, BRACE_OPEN)
    .replace(/\\\}/g, BRACE_CLOSE)
    .replace(/\\([a-zA-Z]+)/g, (_m, name: string) => TEXT_SYMBOLS[name] ?? '')
    .replace(/\\([^a-zA-Z])/g, (_m, c: string) => ESCAPED[c] ?? '')
    .replace(/[{}]/g, '')
    .replaceAll(BRACE_OPEN, '{')
    .replaceAll(BRACE_CLOSE, '}');
  return s.replace(/\s+/g, ' ').trim();
}
