// What the chat composer lets through, the same in the class panel and the
// group box: every change of the text is normalised here, and a send is
// checked against the length and the local rate.
import { CHAT_EMOJI_BY_BASE, isAttacher, isEmojiStart, ZWJ } from './emoji';

/** Code points, after trimming. */
export const CHAT_BODY_MAX = 500;
export const CHAT_LINES_MAX = 10;
export const SEND_LIMIT = 5;
export const SEND_WINDOW_MS = 10_000;

export interface Normalized {
  text: string;
  /** Some emoji (or a piece of one) was taken out: the composer shows `chatOnlyEmoji`. */
  emojiRemoved: boolean;
}

function isInvisible(cp: number): boolean {
  return (
    cp === 0x200b || cp === 0x200c || cp === 0x200e || cp === 0x200f ||
    (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2060 && cp <= 0x2064) || (cp >= 0x2066 && cp <= 0x2069) || cp === 0xfeff
  );
}

const isControl = (cp: number): boolean => (cp < 0x20 && cp !== 0x0a) || (cp >= 0x7f && cp <= 0x9f);

/**
 * One emoji cluster from `i`: the start, its attachers, and further
 * pictographs joined by ZWJ; two regional indicators make one flag.
 * Answers the index after it and whether it is a sequence of several.
 */
function clusterEnd(cps: number[], i: number): { end: number; joined: boolean } {
  let j = i + 1;
  let joined = false;
  if (cps[i]! >= 0x1f1e6 && cps[i]! <= 0x1f1ff && cps[j] !== undefined && cps[j]! >= 0x1f1e6 && cps[j]! <= 0x1f1ff) {
    j += 1;
    joined = true;
  }
  for (;;) {
    while (j < cps.length && isAttacher(cps[j]!)) j += 1;
    if (cps[j] === ZWJ && cps[j + 1] !== undefined && isEmojiStart(cps[j + 1]!)) {
      j += 2;
      joined = true;
      continue;
    }
    return { end: j, joined };
  }
}

function collapseLines(text: string): string {
  let out = '';
  let breaks = 0;
  let started = false;
  let blankRun = 0;
  for (const ch of text) {
    if (ch === '\n') {
      blankRun += 1;
      // At most one empty line in a row.
      if (blankRun > 2) continue;
      if (started) {
        breaks += 1;
        if (breaks >= CHAT_LINES_MAX) {
          out += ' ';
          continue;
        }
      }
      out += ch;
      continue;
    }
    if (ch !== ' ') {
      blankRun = 0;
      started = true;
    }
    out += ch;
  }
  return out;
}

export function normalizeCompose(input: string): Normalized {
  const cps = Array.from(input.normalize('NFC').replace(/\r\n?/g, '\n'), (c) => c.codePointAt(0)!);
  const out: number[] = [];
  let emojiRemoved = false;
  for (let i = 0; i < cps.length; ) {
    const cp = cps[i]!;
    if (isEmojiStart(cp)) {
      const { end, joined } = clusterEnd(cps, i);
      const own = joined ? undefined : CHAT_EMOJI_BY_BASE.get(cp);
      if (own) {
        for (const c of own.char) out.push(c.codePointAt(0)!);
        // Skin tones and other attachers of one of the six are dropped.
        const attached = cps.slice(i + 1, end);
        if (attached.some((c) => c !== 0xfe0f || own.key !== 'red-heart')) emojiRemoved = true;
      } else emojiRemoved = true;
      i = end;
      continue;
    }
    i += 1;
    if (isAttacher(cp) || cp === ZWJ) emojiRemoved = true;
    else if (cp === 0x09) out.push(0x20);
    else if (!isControl(cp) && !isInvisible(cp)) out.push(cp);
  }
  const text = collapseLines(String.fromCodePoint(...out)).normalize('NFC');
  return { text, emojiRemoved };
}

export const codePoints = (s: string): number => {
  let n = 0;
  for (const _ of s) n += 1;
  return n;
};

export type SendCheck =
  | { kind: 'empty' }
  | { kind: 'tooLong' }
  | { kind: 'tooFast' }
  | { kind: 'ok'; body: string };

/** The decision of the send button; `sentAt` holds the times of earlier sends. */
export function checkSend(text: string, sentAt: readonly number[], now: number): SendCheck {
  const body = text.trim();
  if (!body) return { kind: 'empty' };
  if (codePoints(body) > CHAT_BODY_MAX) return { kind: 'tooLong' };
  if (sentAt.filter((t) => now - t < SEND_WINDOW_MS).length >= SEND_LIMIT) return { kind: 'tooFast' };
  return { kind: 'ok', body };
}

/** Sends of one store, for the local rate. */
export class SendTimes {
  private times: number[] = [];
  get list(): readonly number[] {
    return this.times;
  }
  note(now: number): void {
    this.times = [...this.times.filter((t) => now - t < SEND_WINDOW_MS), now];
  }
}

/** One to three of the six and nothing else but white space: drawn large. */
export function isBigEmoji(body: string): boolean {
  const chars = Array.from(body.replace(/\s+/gu, ''));
  let n = 0;
  for (let i = 0; i < chars.length; i += 1) {
    const own = CHAT_EMOJI_BY_BASE.get(chars[i]!.codePointAt(0)!);
    if (!own) return false;
    if (own.key === 'red-heart') {
      if (chars[i + 1] !== '\uFE0F') return false;
      i += 1;
    }
    n += 1;
  }
  return n >= 1 && n <= 3;
}
