// The chat's six emoji and the test for emoji code points.
import { EXT_PICT_RANGES } from './emoji-ranges.gen';

export interface ChatEmoji {
  key: string;
  char: string;
  /** The reaction text that names the same picture for screen readers. */
  srKey: 'rxLike' | 'rxClap' | 'rxLove' | 'rxHappy' | 'rxWow' | 'rxThink';
}

/** In picker order. The heart always carries the emoji variation selector. */
export const CHAT_EMOJI: readonly ChatEmoji[] = [
  { key: 'thumbs-up', char: '\u{1F44D}', srKey: 'rxLike' },
  { key: 'clapping-hands', char: '\u{1F44F}', srKey: 'rxClap' },
  { key: 'red-heart', char: '\u2764\uFE0F', srKey: 'rxLove' },
  { key: 'grinning-face-with-smiling-eyes', char: '\u{1F604}', srKey: 'rxHappy' },
  { key: 'face-with-open-mouth', char: '\u{1F62E}', srKey: 'rxWow' },
  { key: 'thinking-face', char: '\u{1F914}', srKey: 'rxThink' },
];

/** Base code point → the emoji as the chat writes it. */
export const CHAT_EMOJI_BY_BASE: ReadonlyMap<number, ChatEmoji> = new Map(CHAT_EMOJI.map((e) => [e.char.codePointAt(0)!, e]));

export function isExtendedPictographic(cp: number): boolean {
  let lo = 0;
  let hi = EXT_PICT_RANGES.length / 2 - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (cp < EXT_PICT_RANGES[2 * mid]!) hi = mid - 1;
    else if (cp > EXT_PICT_RANGES[2 * mid + 1]!) lo = mid + 1;
    else return true;
  }
  return false;
}

export const isRegionalIndicator = (cp: number): boolean => cp >= 0x1f1e6 && cp <= 0x1f1ff;
export const isSkinTone = (cp: number): boolean => cp >= 0x1f3fb && cp <= 0x1f3ff;
export const ZWJ = 0x200d;

/** Code points that only ever modify the emoji before them. */
export function isAttacher(cp: number): boolean {
  return cp === 0xfe0e || cp === 0xfe0f || isSkinTone(cp) || cp === 0x20e3 || (cp >= 0xe0020 && cp <= 0xe007f);
}

export const isEmojiStart = (cp: number): boolean => isExtendedPictographic(cp) || isRegionalIndicator(cp);
