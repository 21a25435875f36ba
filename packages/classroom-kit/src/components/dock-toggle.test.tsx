// @vitest-environment jsdom
import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { blockedHintKey } from '../screens/student-room/dock/dock-texts';
import { DockToggle } from './dock-toggle';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const texts = { name: 'Camera', on: ': đang bật', off: ': đang tắt', turningOn: 'Đang bật…', blocked: 'Máy đang chặn' };
const state = (error: boolean) => ({ on: false, busy: false, error, retry: error });
const bubble = () => document.querySelector('[data-part="media-blocked"]')?.textContent ?? null;

describe('the blocked bubble', () => {
  it('pops on entering the error state, hides after 8 s or on Escape, pops again on each press', () => {
    vi.useFakeTimers();
    const onPress = vi.fn();
    const view = render(<DockToggle kind="cam" state={state(false)} texts={texts} iconOnly={false} keys={null} onPress={onPress} />);
    expect(bubble()).toBeNull();
    view.rerender(<DockToggle kind="cam" state={state(true)} texts={texts} iconOnly={false} keys={null} onPress={onPress} />);
    expect(bubble()).toBe('Máy đang chặn');
    act(() => void vi.advanceTimersByTime(8_000));
    expect(bubble()).toBeNull();
    act(() => document.querySelector('button')!.click());
    expect(onPress).toHaveBeenCalledTimes(1);
    expect(bubble()).toBe('Máy đang chặn');
    act(() => void fireEvent.keyDown(window, { key: 'Escape' }));
    expect(bubble()).toBeNull();
  });
});

describe('the blocked text', () => {
  it.each([
    ['mic', 'G1_2', false, 'micBlockedHint_kid'],
    ['cam', 'G1_2', true, 'camBlockedHintApp_kid'],
    ['mic', 'G3_5', false, 'mediaBlockedHint'],
    ['cam', 'G6_12', true, 'mediaBlockedHintApp'],
  ] as const)('%s at %s in the shell %s → %s', (kind, level, shell, key) => {
    expect(blockedHintKey(kind, level, shell)).toBe(key);
  });
});
