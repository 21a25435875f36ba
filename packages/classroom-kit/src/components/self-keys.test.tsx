// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { selfKeyOf, useSelfKeys, type SelfActions } from './self-keys';

afterEach(cleanup);

describe('selfKeyOf', () => {
  const key = (k: string, mods: Partial<Record<'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey', boolean>>, code?: string) => ({
    key: k,
    code,
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    altKey: false,
    ...mods,
  });
  it.each([
    ['Ctrl+Shift+M elsewhere', key('M', { ctrlKey: true, shiftKey: true }), false, 'mic'],
    ['Ctrl+Shift+O elsewhere', key('O', { ctrlKey: true, shiftKey: true }), false, 'cam'],
    ['Ctrl+Shift+C elsewhere', key('C', { ctrlKey: true, shiftKey: true }), false, 'chat'],
    ['Ctrl+Shift+H elsewhere', key('H', { ctrlKey: true, shiftKey: true }), false, 'hand'],
    ['⌘⇧H on Apple', key('h', { metaKey: true, shiftKey: true }), true, 'hand'],
    ['Ctrl+Shift+H on Apple', key('H', { ctrlKey: true, shiftKey: true }), true, null],
    ['⌘⇧H elsewhere', key('H', { metaKey: true, shiftKey: true }), false, null],
    ['Ctrl+⌘+Shift+H on Apple', key('H', { metaKey: true, ctrlKey: true, shiftKey: true }), true, null],
    ['with Alt', key('M', { ctrlKey: true, shiftKey: true, altKey: true }), false, null],
    ['without Shift', key('m', { ctrlKey: true }), false, null],
    ['another letter', key('K', { ctrlKey: true, shiftKey: true }), false, null],
    ['a layout printing another letter, by its key code', key('Ь', { ctrlKey: true, shiftKey: true }, 'KeyM'), false, 'mic'],
  ])('%s', (_, e, apple, action) => {
    expect(selfKeyOf(e, apple)).toBe(action);
  });
});

function Room({ actions, enabled = true, modal = false }: { actions: SelfActions; enabled?: boolean; modal?: boolean }) {
  useSelfKeys(actions, enabled);
  return (
    <div>
      <textarea aria-label="Chat" />
      {modal && <div role="dialog" aria-modal="true" />}
    </div>
  );
}

describe('useSelfKeys', () => {
  it('toggles the microphone while typing in chat, and the key does not type', async () => {
    const user = userEvent.setup();
    const mic = vi.fn();
    render(<Room actions={{ mic }} />);
    await user.click(screen.getByLabelText('Chat'));
    await user.keyboard('ab{Control>}{Shift>}m{/Shift}{/Control}');
    expect(mic).toHaveBeenCalledTimes(1);
    expect((screen.getByLabelText('Chat') as HTMLTextAreaElement).value).toBe('ab');
  });

  it('leaves a letter the room does not offer to the browser', () => {
    render(<Room actions={{ mic: vi.fn(), chat: null }} />);
    const e = new KeyboardEvent('keydown', { key: 'C', ctrlKey: true, shiftKey: true, bubbles: true, cancelable: true });
    screen.getByLabelText('Chat').dispatchEvent(e);
    expect(e.defaultPrevented).toBe(false);
  });

  it.each([
    ['on key repeat', { repeat: true }],
    ['during composition', { isComposing: true }],
  ])('ignores the key %s', (_, extra) => {
    const hand = vi.fn();
    render(<Room actions={{ hand }} />);
    fireEvent.keyDown(screen.getByLabelText('Chat'), { key: 'H', ctrlKey: true, shiftKey: true, ...extra });
    expect(hand).not.toHaveBeenCalled();
  });

  it('ignores a key already handled, and keys while a modal is open or when disabled', () => {
    const hand = vi.fn();
    const { rerender } = render(<Room actions={{ hand }} />);
    const handled = (e: KeyboardEvent) => e.preventDefault();
    const chat = screen.getByLabelText('Chat');
    chat.addEventListener('keydown', handled);
    fireEvent.keyDown(chat, { key: 'H', ctrlKey: true, shiftKey: true });
    chat.removeEventListener('keydown', handled);
    rerender(<Room actions={{ hand }} modal />);
    fireEvent.keyDown(chat, { key: 'H', ctrlKey: true, shiftKey: true });
    rerender(<Room actions={{ hand }} enabled={false} />);
    fireEvent.keyDown(chat, { key: 'H', ctrlKey: true, shiftKey: true });
    expect(hand).not.toHaveBeenCalled();
    rerender(<Room actions={{ hand }} />);
    fireEvent.keyDown(chat, { key: 'H', ctrlKey: true, shiftKey: true });
    expect(hand).toHaveBeenCalledTimes(1);
  });

  it('runs the latest handler the room gave', () => {
    const first = vi.fn();
    const second = vi.fn();
    const { rerender } = render(<Room actions={{ cam: first }} />);
    rerender(<Room actions={{ cam: second }} />);
    fireEvent.keyDown(window, { key: 'O', ctrlKey: true, shiftKey: true });
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
  });
});
