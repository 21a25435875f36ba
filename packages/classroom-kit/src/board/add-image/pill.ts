// What the status pill beside the photo button says, and the toast of each
// queue event.

import type { ImageQueueEvent, ImageQueueSnapshot } from '../student-image/queue';
import type { ImageBoardKind } from '../student-image/types';
import type { AddImageT } from './texts';

export type ImagePill = { kind: 'failed' | 'sending' | 'full'; text: string } | null;

export function imagePillOf(s: ImageQueueSnapshot, full: boolean, boardKind: ImageBoardKind, max: number, t: AddImageT): ImagePill {
  if (s.items.some((i) => i.status === 'failed')) return { kind: 'failed', text: t('failedPill') };
  const first = s.items[0];
  if (first) return { kind: 'sending', text: t('sending', { pct: first.pct }) };
  if (full) return { kind: 'full', text: t(boardKind === 'group' ? 'fullGroup' : 'fullWork', { max }) };
  return null;
}

/** The toast of a queue event; none for a placed photo (it shows selected on the board). */
export function eventToastOf(e: ImageQueueEvent, boardKind: ImageBoardKind, t: AddImageT): { text: string; kind: 'info' | 'warn' } | null {
  switch (e.kind) {
    case 'placed':
      return null;
    case 'full':
      return { text: t(boardKind === 'group' ? 'fullGroup' : 'fullWork', { max: e.limit }), kind: 'warn' };
    case 'refused':
      return { text: e.message || t('refusedDefault'), kind: 'warn' };
    case 'lost':
      return { text: t(boardKind === 'group' ? 'lostGroup' : 'lostWork'), kind: 'warn' };
  }
}
