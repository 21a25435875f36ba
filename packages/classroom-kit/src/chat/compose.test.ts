import { describe, expect, it } from 'vitest';
import { checkSend, isBigEmoji, normalizeCompose, SendTimes } from './compose';
import { EXT_PICT_RANGE_COUNT } from './emoji-ranges.gen';
import { isExtendedPictographic } from './emoji';

const UP = '\u{1F44D}';
const HEART = '\u2764\uFE0F';

describe('normalizeCompose', () => {
  // [name, typed, kept, emoji note]
  const cases: [string, string, string, boolean][] = [
    ['plain text', 'Chào cả lớp', 'Chào cả lớp', false],
    ['NFC', 'Vie\u0323\u0302t', 'Việt', false],
    ['CR LF and CR', 'a\r\nb\rc', 'a\nb\nc', false],
    ['one of the six', `hay ${UP}`, `hay ${UP}`, false],
    ['skin tone dropped', `${UP}\u{1F3FD}`, UP, true],
    ['heart gains its selector', 'yêu \u2764', `yêu ${HEART}`, false],
    ['heart with the text selector', '\u2764\uFE0E', HEART, true],
    ['ZWJ family removed', 'nhà \u{1F468}\u200D\u{1F469}\u200D\u{1F467}!', 'nhà !', true],
    ['ZWJ sequence starting with one of the six', `${UP}\u200D\u{1F525}`, '', true],
    ['flag removed', 'Việt Nam \u{1F1FB}\u{1F1F3}', 'Việt Nam ', true],
    ['lone regional indicator', 'a\u{1F1FB}b', 'ab', true],
    ['keycap leaves its digit', '1\uFE0F\u20E3 2', '1 2', true],
    ['lone attacher', 'a\u{1F3FB}b\uFE0Fc', 'abc', true],
    ['lone ZWJ', 'a\u200Db', 'ab', true],
    ['other emoji', 'vui \u{1F600}\u{1F389}', 'vui ', true],
    ['pictographic symbol', '\u00A9 2026', ' 2026', true],
    ['tab to space', 'a\tb', 'a b', false],
    ['controls', 'a\u0000b\u0007c\u007Fd\u0085e', 'abcde', false],
    ['invisibles', 'a\u200Bb\u200Cc\u200E\u200Fd\u202Ae\u2060f\u2066g\uFEFFh', 'abcdefgh', false],
    ['invisible between a letter and its mark', 'e\u200B\u0301', 'é', false],
    ['one empty line at most', 'a\n\n\n\nb', 'a\n\nb', false],
    ['leading and trailing spaces kept', '  a  ', '  a  ', false],
    ['paste from the edge cases', `\u{1F1FB}\u{1F1F3} \u{1F468}\u200D\u{1F469}\u200D\u{1F467} ${UP}\u{1F3FB}`, `  ${UP}`, true],
  ];
  it.each(cases)('%s', (_name, typed, kept, note) => {
    expect(normalizeCompose(typed)).toEqual({ text: kept, emojiRemoved: note });
    expect(normalizeCompose(kept).text).toBe(kept);
  });

  it('keeps nine line breaks once text started, the tenth and later become spaces', () => {
    const lines = Array.from({ length: 12 }, (_, i) => String(i + 1));
    const out = normalizeCompose('\n\n' + lines.join('\n')).text;
    expect(out).toBe('\n\n' + lines.slice(0, 10).join('\n') + ' 11 12');
    expect(out.trim().split('\n')).toHaveLength(10);
  });

  it('searches the Unicode 17 table', () => {
    expect(EXT_PICT_RANGE_COUNT).toBe(156);
    const probes: [number, boolean][] = [[0xa9, true], [0xaa, false], [0x1f44d, true], [0x1fc00, true], [0x1fffd, true], [0x1fffe, false], [0x41, false], [0x2764, true]];
    for (const [cp, want] of probes) expect(isExtendedPictographic(cp), cp.toString(16)).toBe(want);
  });
});

describe('checkSend', () => {
  const now = 100_000;
  const cases: [string, string, number[], ReturnType<typeof checkSend>][] = [
    ['white space only', '  \n ', [], { kind: 'empty' }],
    ['trimmed', '  chào ', [], { kind: 'ok', body: 'chào' }],
    ['500 code points', '\u{1F44D}'.repeat(500), [], { kind: 'ok', body: '\u{1F44D}'.repeat(500) }],
    ['501 code points', 'a'.repeat(501), [], { kind: 'tooLong' }],
    ['four sends in the window', 'a', [now - 9_000, now - 5_000, now - 1, now], { kind: 'ok', body: 'a' }],
    ['a sixth send in 10 s', 'a', [now - 9_999, now - 5_000, now - 3_000, now - 1, now], { kind: 'tooFast' }],
    ['oldest send just left the window', 'a', [now - 10_000, now - 5_000, now - 3_000, now - 1, now], { kind: 'ok', body: 'a' }],
  ];
  it.each(cases)('%s', (_n, text, sent, want) => expect(checkSend(text, sent, now)).toEqual(want));

  it('keeps only the sends of the window', () => {
    const t = new SendTimes();
    for (const at of [0, 1, 2, 3, 20_000]) t.note(at);
    expect(t.list).toEqual([20_000]);
  });
});

describe('isBigEmoji', () => {
  const cases: [string, boolean][] = [[UP, true], [`${UP} ${HEART}\u{1F914}`, true], [UP.repeat(4), false], [`${UP} a`, false], ['', false], ['\u2764', false], ['\u{1F600}', false]];
  it.each(cases)('%s', (body, want) => expect(isBigEmoji(body)).toBe(want));
});
