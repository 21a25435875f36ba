import { describe, expect, it } from 'vitest';
import { KEYRING_ABSENT, KEYRING_REFUSED, createKeyringStatus, keyringProblemOf, keyringTextKeys } from './keyring';
import { vi as texts } from '../i18n/vi';

describe('keyring problems', () => {
  it.each([
    [KEYRING_REFUSED, 'refused'],
    [KEYRING_ABSENT, 'absent'],
    ['tên bí mật không hợp lệ', 'failed'],
    [new Error(KEYRING_REFUSED), 'failed'],
    [undefined, 'failed'],
  ] as const)('%j is %s', (answer, problem) => {
    expect(keyringProblemOf(answer)).toBe(problem);
  });

  it.each(['refused', 'absent', 'failed'] as const)('%s has a title and a sentence in the app table', (problem) => {
    const { title, text } = keyringTextKeys(problem);
    const table = texts.keyring as Record<string, string>;
    expect(table[title.replace('keyring.', '')]).toMatch(/\S/);
    expect(table[text.replace('keyring.', '')]).toMatch(/\S/);
  });
});

describe('keyring status', () => {
  it('tells listeners of a prompt and of the call that ends it, once per change', () => {
    const status = createKeyringStatus();
    const seen: string[] = [];
    status.subscribe(() => seen.push(`${status.get().waiting}/${status.get().problem}`));
    status.promptChanged(true);
    status.promptChanged(true);
    status.callEnded({ error: KEYRING_REFUSED });
    status.callEnded(null);
    expect(seen).toEqual(['true/null', 'false/refused', 'false/null']);
  });
});
