import { describe, expect, it } from 'vitest';
import { ariaKeys, isApple, keyLabels, keyTip } from './keys';

describe('isApple', () => {
  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15', true],
    ['Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)', true],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)', true],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15', false],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', false],
  ])('%s → %s', (ua, apple) => {
    expect(isApple(ua)).toBe(apple);
  });
});

describe('key labels', () => {
  it.each([
    [['mod', 'shift', 'h'], true, ['⌘', '⇧', 'H'], 'Giơ tay · ⌘ ⇧ H', 'Meta+Shift+H'],
    [['mod', 'shift', 'h'], false, ['Ctrl', 'Shift', 'H'], 'Giơ tay · Ctrl Shift H', 'Control+Shift+H'],
    [['alt', 'k'], true, ['⌥', 'K'], 'Giơ tay · ⌥ K', 'Alt+K'],
    [['alt', 'k'], false, ['Alt', 'K'], 'Giơ tay · Alt K', 'Alt+K'],
    [['?'], false, ['?'], 'Giơ tay · ?', '?'],
    [['mod', 'z'], true, ['⌘', 'Z'], 'Giơ tay · ⌘ Z', 'Meta+Z'],
  ])('%j on Apple %s', (keys, apple, labels, tip, aria) => {
    expect(keyLabels(keys, apple)).toEqual(labels);
    expect(keyTip('Giơ tay', keys, apple)).toBe(tip);
    expect(ariaKeys(keys, apple)).toBe(aria);
  });

  it('gives the label alone without keys', () => {
    expect(keyTip('Rời lớp', undefined, false)).toBe('Rời lớp');
    expect(keyTip('Rời lớp', [], true)).toBe('Rời lớp');
  });
});
