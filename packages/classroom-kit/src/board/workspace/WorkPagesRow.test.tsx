// @vitest-environment jsdom
// The own work's page commands that could not be sent say so; those that go
// through say nothing. The background shown for a page not yet given one is
// the work's own default.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { boardT } from '../screens/texts';
import { workT } from './texts';
import { WorkPagesRow, type WorkPagesEngine } from './WorkPagesRow';

afterEach(cleanup);

const page = (id: string) => ({ id, deleted: false, thumb: null, load: 'ready' as const });

function mount(engine: Partial<WorkPagesEngine>) {
  const onFailed = vi.fn();
  const full: WorkPagesEngine = { goPage: vi.fn(), addPage: vi.fn(async () => 'p3'), deletePage: vi.fn(async () => {}), setBackground: vi.fn(async () => {}), ...engine };
  render(<WorkPagesRow engine={full} pages={[page('p1'), page('p2')]} viewPageId="p1" facts={{ closed: false, canWrite: true, queueFull: false }} t={boardT('VI')} wt={workT('VI')} onFailed={onFailed} />);
  return { onFailed, engine: full };
}
const flush = () => act(async () => void (await Promise.resolve()));

describe('the own work’s page commands', () => {
  const refused = async (): Promise<never> => Promise.reject(new Error('offline'));
  it.each<[string, Partial<WorkPagesEngine>, 'add' | 'grid', number]>([
    ['a new page sent', { addPage: async () => 'p3' }, 'add', 0],
    ['a new page that could not go', { addPage: refused }, 'add', 1],
    ['a background sent', {}, 'grid', 0],
    ['a background that could not go', { setBackground: refused }, 'grid', 1],
  ])('%s: told %i times', async (_, engine, what, want) => {
    const { onFailed } = mount(engine);
    if (what === 'add') fireEvent.click(screen.getByRole('button', { name: 'Thêm trang' }));
    else {
      fireEvent.click(document.querySelector('.bps-count-btn')!);
      fireEvent.click(screen.getByRole('radio', { name: 'Kẻ ô' }));
    }
    await flush();
    expect(onFailed).toHaveBeenCalledTimes(want);
  });

  it('a page with no background of its own shows the dots as chosen', () => {
    mount({});
    fireEvent.click(document.querySelector('.bps-count-btn')!);
    expect(screen.getByRole('radio', { name: 'Lưới chấm' }).getAttribute('aria-checked')).toBe('true');
  });
});
