// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { tab } from '../stage/fake-stage';
import { SourceStrip } from './SourceStrip';
import { stageT } from './texts';

afterEach(cleanup);

const tabs = [tab('a', { title: 'Bài 3.pdf', tabIdx: 1 }), tab('b', { title: 'Bảng cửu chương tuần 12 bài 3.pptx', fileKind: 'pptx', tabIdx: 2 })];

function strip(view = 'a', onChoose = vi.fn(), onOuterKey = vi.fn()) {
  render(
    <div onKeyDown={onOuterKey}>
      <SourceStrip t={stageT('VI')} mainId="main" tabs={tabs} view={view} live="b" onChoose={onChoose} />
    </div>,
  );
  return { onChoose, onOuterKey, items: screen.getAllByRole('tab') };
}

describe('the source strip', () => {
  it('lists the board first, the selected item alone in the tab order, the projected one marked', () => {
    const { items } = strip();
    expect(screen.getByRole('tablist', { name: 'Học liệu giáo viên đang hiện' })).toBeTruthy();
    expect(items.map((x) => x.getAttribute('data-board'))).toEqual(['main', 'a', 'b']);
    expect(items.map((x) => x.tabIndex)).toEqual([-1, 0, -1]);
    expect(items[2]!.textContent).toContain('Giáo viên đang mở');
    // The long name shows cut in the middle; its full text names it.
    expect(items[2]!.querySelector('[aria-label]')?.getAttribute('aria-label')).toBe('Bảng cửu chương tuần 12 bài 3.pptx');
  });

  it.each([
    ['ArrowRight', 1, 2],
    ['ArrowLeft', 1, 0],
    ['ArrowRight', 2, 0],
    ['ArrowLeft', 0, 2],
    ['Home', 2, 0],
    ['End', 0, 2],
  ])('%s from item %i moves the focus to item %i, and never reaches the page keys', (key, from, to) => {
    const { items, onOuterKey } = strip();
    items[from]!.focus();
    fireEvent.keyDown(items[from]!, { key });
    expect(document.activeElement).toBe(items[to]);
    expect(onOuterKey).not.toHaveBeenCalled();
  });

  it('a click chooses the item', () => {
    const { items, onChoose } = strip();
    fireEvent.click(items[2]!, { detail: 1 });
    expect(onChoose).toHaveBeenCalledWith('b');
  });
});
