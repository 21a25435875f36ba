// Finds where markup is written from code, so that no text from the tables and
// no interpolated name is ever parsed as HTML (React and the DOM escape text;
// these sinks do not).

export interface HtmlSink {
  file: string;
  line: number;
  sink: string;
  /** The value written, as far as it can be read from the source. */
  value: string;
  /** The value involves a text lookup or an interpolation. */
  fromText: boolean;
}

const SINKS = /\b(dangerouslySetInnerHTML|innerHTML|outerHTML|insertAdjacentHTML|createContextualFragment)\b/g;
// A lookup call (`t(`, `roomT(`, `i18n.t(`…), a lookup hook, or a template with a placeholder.
const TEXTY = /(?:\b(?:t|tr|rt|roomT|reviewT|recordsT)\s*\(|\.t\s*\(|\buse(?:Room|Review)?T\b|\$\{)/;

// The value written from `start` (just after the sink's name): a bracketed
// JSX value or call read whole across lines, else the rest of the statement.
function valueAt(source: string, start: number): string {
  const lead = /^\s*\+?=?\s*/.exec(source.slice(start))![0];
  const from = start + lead.length;
  const bracketed = source[from] === '{' || source[from] === '(';
  let depth = 0;
  let i = from;
  for (; i < source.length; i++) {
    const c = source[i]!;
    if ('({['.includes(c)) depth++;
    else if (')}]'.includes(c)) {
      depth--;
      if (depth < 0 || (bracketed && depth === 0)) {
        if (depth === 0) i++;
        break;
      }
    } else if (!bracketed && depth === 0 && (c === ';' || c === '\n')) break;
  }
  return source.slice(start, i).trim();
}

export function htmlSinks(file: string, source: string): HtmlSink[] {
  const found: HtmlSink[] = [];
  for (const m of source.matchAll(SINKS)) {
    const at = m.index;
    const lineStart = source.lastIndexOf('\n', at) + 1;
    const before = source.slice(lineStart, at);
    // Mentions in comments write nothing.
    if (/^\s*(\/\/|\*|\/\*)/.test(before)) continue;
    const rest = source.slice(at + m[0].length);
    const kind = m[0];
    // A read (`el.innerHTML` compared, logged…) is no sink; writes are `=`, `+=`, a JSX value or a call.
    const write = /^\s*(\+?=(?!=)|\()/.exec(rest);
    if (!write) continue;
    const value = valueAt(source, at + m[0].length);
    found.push({
      file,
      line: source.slice(0, at).split('\n').length,
      sink: kind,
      value,
      fromText: TEXTY.test(value),
    });
  }
  return found;
}
