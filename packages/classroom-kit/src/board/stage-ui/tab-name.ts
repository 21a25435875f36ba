// A file name on the source strip: its extension left out of sight, and a
// long stem cut in the middle so that its end (where names differ: "…bài 3",
// "…bài 4") always shows whole. Counted in characters as the reader sees
// them, so a Vietnamese letter or an emoji is never split.

import { graphemes } from '../../logic/clip-text';

/** The lower-cased text after the last dot, when that dot is neither first nor last; else empty. */
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 && dot < name.length - 1 ? name.slice(dot + 1).toLowerCase() : '';
}

export interface TabNameParts {
  /** The full name, with its extension: tooltip and accessible name. */
  full: string;
  /** Shrinks with an ellipsis. */
  head: string;
  /** Always shown whole; empty when the stem is short enough not to split. */
  tail: string;
}

export function tabNameParts(name: string): TabNameParts {
  const full = name.normalize('NFC');
  const ext = extensionOf(full);
  const stem = ext ? full.slice(0, full.length - ext.length - 1) : full;
  const g = graphemes(stem);
  const keep = graphemes(extensionOf(stem)).length + 6;
  if (g.length <= keep + 3) return { full, head: stem, tail: '' };
  const tailLen = Math.min(g.length - 4, keep);
  return { full, head: g.slice(0, g.length - tailLen).join(''), tail: g.slice(g.length - tailLen).join('') };
}
