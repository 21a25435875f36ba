// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { tipName, useIconTooltips, wantsTip } from './icon-tooltips';

afterEach(cleanup);

function Room({ title, label }: { title?: string; label?: string }) {
  useIconTooltips();
  return (
    <div>
      <button type="button" title={title} aria-label={label} data-testid="mic">
        <svg className="kit-icon" />
      </button>
      <button type="button" title="Chat">
        Chat
      </button>
    </div>
  );
}

const bubble = () => document.querySelector<HTMLElement>('[role="tooltip"]')!;
const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));

describe('which buttons get the bubble', () => {
  const make = (html: string) => {
    const holder = document.createElement('div');
    holder.innerHTML = html;
    return holder.firstElementChild!;
  };
  it.each([
    ['an icon with a label', '<button aria-label="Mic"><svg class="kit-icon"></svg></button>', true, 'Mic'],
    ['an icon with screen-reader text', '<button><svg></svg><span class="kit-sr-only">Camera</span></button>', true, 'Camera'],
    ['an icon with a title only', '<button title="Giơ tay"><svg></svg></button>', true, 'Giơ tay'],
    ['an icon with a count badge and a caret', '<button aria-label="Chat"><svg></svg><span class="kit-badge">3</span> ▾</button>', true, 'Chat'],
    ['a button with words', '<button title="Rời lớp">Rời lớp</button>', false, 'Rời lớp'],
    ['an icon without a name', '<button><svg></svg></button>', false, ''],
    ['a button opted out', '<button aria-label="Mic" data-tip="off"><svg></svg></button>', false, 'Mic'],
  ])('%s', (_, html, wants, name) => {
    const b = make(html);
    expect(wantsTip(b)).toBe(wants);
    expect(tipName(b)).toBe(name);
  });

  it('leaves buttons inside a tooltip anchor alone', () => {
    const holder = document.createElement('div');
    holder.innerHTML = '<span class="tip-anchor"><button aria-label="Mic"><svg></svg></button></span>';
    document.body.append(holder);
    expect(wantsTip(holder.querySelector('button')!)).toBe(false);
    holder.remove();
  });
});

describe('icon tooltips', () => {
  it('shows on pointer-over, parks the title as the name, and puts it back on leave', () => {
    render(<Room title="Giơ tay" />);
    const b = screen.getByTestId('mic');
    fireEvent.pointerOver(b, { pointerType: 'mouse' });
    expect(bubble().hidden).toBe(false);
    expect(bubble().textContent).toBe('Giơ tay');
    expect(b.hasAttribute('title')).toBe(false);
    expect(b.getAttribute('aria-label')).toBe('Giơ tay');
    fireEvent.pointerOut(b, { pointerType: 'mouse', relatedTarget: document.body });
    expect(bubble().hidden).toBe(true);
    expect(b.getAttribute('title')).toBe('Giơ tay');
    expect(b.hasAttribute('aria-label')).toBe(false);
  });

  it('puts back the title the screen changed while the bubble showed', async () => {
    const { rerender } = render(<Room title="Giơ tay" />);
    const b = screen.getByTestId('mic');
    fireEvent.pointerOver(b, { pointerType: 'mouse' });
    rerender(<Room title="Hạ tay" />);
    await flush();
    expect(b.hasAttribute('title')).toBe(false);
    expect(bubble().textContent).toBe('Hạ tay');
    fireEvent.pointerDown(document.body);
    expect(b.getAttribute('title')).toBe('Hạ tay');
    expect(b.hasAttribute('aria-label')).toBe(false);
  });

  it('redraws the bubble when the label changes while it shows', async () => {
    const { rerender } = render(<Room label="Bật mic" />);
    const b = screen.getByTestId('mic');
    fireEvent.pointerOver(b, { pointerType: 'mouse' });
    expect(bubble().textContent).toBe('Bật mic');
    rerender(<Room label="Tắt mic" />);
    await flush();
    expect(bubble().textContent).toBe('Tắt mic');
    fireEvent.keyDown(b, { key: 'Escape' });
    expect(bubble().hidden).toBe(true);
    expect(b.getAttribute('aria-label')).toBe('Tắt mic');
  });

  it('shows on keyboard focus, hides on focus-out and scroll, and not for touch or worded buttons', () => {
    render(<Room label="Mic" />);
    const b = screen.getByTestId('mic');
    fireEvent.pointerOver(b, { pointerType: 'touch' });
    expect(bubble().hidden).toBe(true);
    fireEvent.pointerOver(screen.getByText('Chat'), { pointerType: 'mouse' });
    expect(bubble().hidden).toBe(true);
    b.focus();
    expect(bubble().hidden).toBe(false);
    b.blur();
    expect(bubble().hidden).toBe(true);
    b.focus();
    fireEvent.scroll(window);
    expect(bubble().hidden).toBe(true);
    b.blur();
    b.focus();
    expect(bubble().hidden).toBe(false);
    fireEvent.scroll(screen.getByText('Chat').parentElement!);
    expect(bubble().hidden).toBe(true);
  });

  it('removes its bubble with the room', () => {
    const { unmount } = render(<Room label="Mic" />);
    expect(document.querySelectorAll('[role="tooltip"]')).toHaveLength(1);
    unmount();
    expect(document.querySelectorAll('[role="tooltip"]')).toHaveLength(0);
  });
});
