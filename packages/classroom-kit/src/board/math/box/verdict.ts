// Whether Done may put the formula up, and what the preview says when blank.

import type { SourceIssue } from '../source';
import { WIDE_MAX } from './constants';
import { holeCount } from './source-edits';

export type DoneVerdict =
  | { kind: 'issue'; issue: SourceIssue }
  | { kind: 'empty' }
  | { kind: 'holes'; n: number }
  | { kind: 'tooLong' }
  | null;

/** Refused by the module, or a standalone formula wider than the board allows. */
export const tooLongVerdict = (refused: string | null, width: number, inText: boolean): boolean =>
  refused !== null || (!inText && width > WIDE_MAX);

export interface DoneFacts {
  src: string;
  issue: SourceIssue | null;
  refused: string | null;
  /** Layout width, thousandths of a board unit. */
  width: number;
  inText: boolean;
}

/** The first reason, in order, that Done must not go through; null = commit. */
export function doneVerdict(f: DoneFacts): DoneVerdict {
  if (f.issue) return { kind: 'issue', issue: f.issue };
  if (f.src.trim() === '') return { kind: 'empty' };
  const n = holeCount(f.src);
  if (n > 0) return { kind: 'holes', n };
  if (tooLongVerdict(f.refused, f.width, f.inText)) return { kind: 'tooLong' };
  return null;
}

export const previewNote = (src: string, refused: string | null): 'hint' | 'tooLong' | null =>
  src.trim() === '' ? 'hint' : refused !== null ? 'tooLong' : null;
