// Texts that mark keys with <b>…</b>: the marks become elements, everything
// else stays text, so no text of a table is ever read as markup.

import type { ReactNode } from 'react';

export function boldMarks(text: string): ReactNode[] {
  return text.split(/<b>(.*?)<\/b>/g).map((part, i) => (i % 2 === 1 ? <b key={i}>{part}</b> : part));
}
