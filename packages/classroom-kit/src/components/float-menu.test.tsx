// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { useState } from 'react';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { FloatMenu } from './float-menu';

afterEach(cleanup);

/** A button that opens a menu whose second item opens a menu beside it. */
function Menus({ closed }: { closed: string[] }) {
  const [anchor, setAnchor] = useState<HTMLButtonElement | null>(null);
  const [open, setOpen] = useState(false);
  const [inner, setInner] = useState<HTMLButtonElement | null>(null);
  const [innerOpen, setInnerOpen] = useState(false);
  return (
    <>
      <button ref={setAnchor} onClick={() => setOpen((o) => !o)}>
        Thêm
      </button>
      <div data-testid="chat">tin nhắn</div>
      {open && (
        <FloatMenu anchor={anchor} label="Việc khác" onClose={() => (closed.push('outer'), setOpen(false))}>
          <button role="menuitem">Một</button>
          <button role="menuitem" ref={setInner} onClick={() => setInnerOpen(true)}>
            Hai
          </button>
          <button role="menuitem" disabled>
            Tắt
          </button>
          <button role="menuitem">Ba</button>
          {innerOpen && (
            <FloatMenu anchor={inner} side="beside" label="Con" onClose={() => (closed.push('inner'), setInnerOpen(false))}>
              <button role="menuitem">Con một</button>
              <div data-testid="inner-list">…</div>
            </FloatMenu>
          )}
        </FloatMenu>
      )}
    </>
  );
}

async function openMenus(nested = false) {
  const user = userEvent.setup();
  const closed: string[] = [];
  render(<Menus closed={closed} />);
  await user.click(screen.getByRole('button', { name: 'Thêm' }));
  if (nested) await user.click(screen.getByRole('menuitem', { name: 'Hai' }));
  return { user, closed };
}

describe('FloatMenu', () => {
  it('opens on the body, placed and with its first item focused', async () => {
    await openMenus();
    const menu = screen.getByRole('menu', { name: 'Việc khác' });
    expect(menu.parentElement).toBe(document.body);
    expect(menu.dataset.state).toBe('open');
    expect(menu.style.visibility).toBe('');
    expect(menu.style.position).toBe('fixed');
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'Một' }));
  });

  it('cycles its enabled items with the arrows, Home and End', async () => {
    const { user } = await openMenus();
    const seen: string[] = [];
    for (const key of ['{ArrowDown}', '{ArrowDown}', '{ArrowDown}', '{ArrowUp}', '{End}', '{Home}']) {
      await user.keyboard(key);
      seen.push(document.activeElement?.textContent ?? '');
    }
    expect(seen).toEqual(['Hai', 'Ba', 'Một', 'Ba', 'Ba', 'Một']);
  });

  it('Escape closes only the innermost menu and gives focus back to its anchor', async () => {
    const { user, closed } = await openMenus(true);
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'Con một' }));
    await user.keyboard('{Escape}');
    expect(closed).toEqual(['inner']);
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'Hai' }));
    await user.keyboard('{Escape}');
    expect(closed).toEqual(['inner', 'outer']);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Thêm' }));
  });

  it('keys in the inner menu stay there', async () => {
    const { user } = await openMenus(true);
    await user.keyboard('{ArrowDown}');
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'Con một' }));
  });

  it.each<[string, string[], () => Element]>([
    ['a press outside', ['inner', 'outer'], () => screen.getByTestId('chat')],
    ['a press on the outer anchor', ['inner'], () => screen.getByRole('button', { name: 'Thêm' })],
    ['a press in the outer menu', ['inner'], () => screen.getByRole('menuitem', { name: 'Một' })],
    ['a press in the inner menu', [], () => screen.getByTestId('inner-list')],
  ])('%s closes %j', async (_, want, target) => {
    const { closed } = await openMenus(true);
    fireEvent.pointerDown(target());
    expect(closed.sort()).toEqual([...want].sort());
  });

  it.each<[string, string[], () => Node]>([
    ['the chat list scrolls', ['inner', 'outer'], () => screen.getByTestId('chat')],
    ['the page scrolls', ['inner', 'outer'], () => document],
    ['the outer menu scrolls', ['inner'], () => screen.getByRole('menu', { name: 'Việc khác' })],
    ['the inner menu scrolls', [], () => screen.getByTestId('inner-list')],
  ])('a scroll where %s closes %j', async (_, want, target) => {
    const { closed } = await openMenus(true);
    fireEvent.scroll(target());
    expect(closed.sort()).toEqual([...want].sort());
  });

  it('a window resize closes it', async () => {
    const { closed } = await openMenus();
    act(() => {
      window.dispatchEvent(new Event('resize'));
    });
    expect(closed).toEqual(['outer']);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});
