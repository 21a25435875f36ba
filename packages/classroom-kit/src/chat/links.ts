// Links inside a chat message's plain text.

export type BodyPart = { text: string; href?: undefined } | { text: string; href: string };

const CANDIDATE = /(?:https?:\/\/|www\.)[^\s<>"]*/giu;
const GLUED = /[\p{L}\p{N}_@/.]/u;
const TRAILING = new Set(['.', ',', ';', ':', '!', '?', '…', "'", '’', '”', '»']);
const PAIRS: Record<string, string> = { ')': '(', ']': '[', '}': '{' };
const HOST = /^[\p{L}\p{N}-]+(?:\.[\p{L}\p{N}-]+)+$/u;

const count = (s: string, ch: string): number => s.split(ch).length - 1;

/** The candidate without trailing punctuation and unbalanced closing brackets. */
function trimTail(s: string): string {
  for (;;) {
    const last = s.slice(-1);
    if (TRAILING.has(last)) s = s.slice(0, -1);
    else if (PAIRS[last] && count(s, last) > count(s, PAIRS[last]!)) s = s.slice(0, -1);
    else return s;
  }
}

function hostOk(link: string): boolean {
  const rest = link.replace(/^https?:\/\//i, '');
  const host = rest.split(/[/?#:]/, 1)[0] ?? '';
  return HOST.test(host);
}

/** The text split into plain runs and links; "www." links open over https. */
export function splitLinks(text: string): BodyPart[] {
  const parts: BodyPart[] = [];
  let at = 0;
  for (const m of text.matchAll(CANDIDATE)) {
    const start = m.index;
    const before = start > 0 ? Array.from(text.slice(Math.max(0, start - 2), start)).pop()! : '';
    if (before && GLUED.test(before)) continue;
    const link = trimTail(m[0]);
    if (!hostOk(link) || /^(?:https?:\/\/|www\.)$/i.test(link)) continue;
    if (start > at) parts.push({ text: text.slice(at, start) });
    parts.push({ text: link, href: /^www\./i.test(link) ? `https://${link}` : link });
    at = start + link.length;
  }
  if (at < text.length) parts.push({ text: text.slice(at) });
  return parts;
}
