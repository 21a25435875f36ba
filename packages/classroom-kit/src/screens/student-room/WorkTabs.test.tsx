// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render } from '@testing-library/react';
import { roomVi } from '../../i18n/tables/room.vi';
import { WorkTabs, type WorkTabsProps } from './WorkTabs';

afterEach(cleanup);

const t = ((k: string) => (roomVi as Record<string, string>)[k] ?? k) as WorkTabsProps['t'];
const tabs = (o: Partial<WorkTabsProps> = {}) => {
  const onPick = vi.fn();
  const r = render(<WorkTabs active="workspace" showBoard boardDot={false} mineLock={null} t={t} onPick={onPick} {...o} />);
  const tab = (v: string) => r.container.querySelector<HTMLElement>(`[data-tab="${v}"]`);
  return { r, onPick, tab, dots: () => [...r.container.querySelectorAll('[data-part="tab-dot"]')].map((d) => `${d.closest('[data-tab]')!.getAttribute('data-tab')}:${d.textContent}`) };
};

describe('the view tabs', () => {
  it.each<[string, Partial<WorkTabsProps>, string[]]>([
    ['the board dot on the board tab not viewed', { boardDot: true }, ['board:có bảng mới']],
    ['no board dot on the viewed board tab', { boardDot: true, active: 'board' }, []],
    ['group news on the work tab without a group tab', { workDot: 'nhóm có bài mới', active: 'board' }, ['workspace:nhóm có bài mới']],
    ['group news on the group tab when there is one', { workDot: 'nhóm có bài mới', groupTab: true }, ['group:nhóm có bài mới']],
  ])('%s', (_n, o, want) => {
    expect(tabs(o).dots()).toEqual(want);
  });

  it('names the selected board tab with its page and the teacher leading, and counts its page', () => {
    const { tab } = tabs({ active: 'board', page: { n: 2, m: 5, label: 'Trang 2/5' }, following: 'Đang theo giáo viên' });
    expect(tab('board')!.getAttribute('aria-label')).toBe('Bảng của giáo viên · Trang 2/5 · Đang theo giáo viên');
    expect(tab('board')!.querySelector('[data-part="board-tab-count"]')!.textContent).toBe('2/5');
  });

  it('skips the locked work tab with the arrows, and shows the lock with its reason', () => {
    const { tab, onPick } = tabs({ active: 'board', groupTab: true, mineLock: 'Đang Tập trung' });
    expect(tab('workspace')!.getAttribute('aria-disabled')).toBe('true');
    expect(tab('workspace')!.title).toBe('Đang Tập trung');
    fireEvent.keyDown(tab('board')!, { key: 'ArrowRight' });
    fireEvent.keyDown(tab('board')!, { key: 'ArrowLeft' });
    expect(onPick.mock.calls).toEqual([['group'], ['group']]);
  });
});
