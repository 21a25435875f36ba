// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { StrictMode } from 'react';
import { createInstance } from 'i18next';
import { I18nextProvider } from 'react-i18next';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { createChunk } from './chunk';
import { chunkScreen } from './chunk-screen';

const i18n = initI18n(createInstance());
afterEach(cleanup);

const NETWORK_ERROR = 'Chưa kết nối được — kiểm tra mạng rồi bấm Thử lại.';

function Room() {
  return <p>phòng học</p>;
}

// A part whose imports the test settles one by one.
function rig() {
  const pending: Array<{ resolve: (v: { Room: typeof Room }) => void; reject: (e: unknown) => void }> = [];
  const importer = vi.fn(() => new Promise<{ Room: typeof Room }>((resolve, reject) => void pending.push({ resolve, reject })));
  const chunk = createChunk(importer);
  const Screen = chunkScreen(chunk, (part) => part.Room);
  const view = () =>
    render(
      <StrictMode>
        <I18nextProvider i18n={i18n}>
          <Screen />
        </I18nextProvider>
      </StrictMode>,
    );
  const settle = async (how: 'resolve' | 'reject') => {
    await act(async () => {
      await Promise.resolve();
      const next = pending.shift()!;
      if (how === 'resolve') next.resolve({ Room });
      else next.reject(new TypeError('Failed to fetch dynamically imported module'));
    });
  };
  return { importer, chunk, view, settle };
}

const loading = () => document.querySelector('[data-component="Boot"]');

describe('chunkScreen', () => {
  it('shows the loading screen while the part comes, then the screen', async () => {
    const r = rig();
    r.view();
    expect(loading()).not.toBeNull();
    await r.settle('resolve');
    expect(screen.getByText('phòng học')).toBeTruthy();
    expect(loading()).toBeNull();
    expect(r.importer).toHaveBeenCalledTimes(1);
  });

  it('shows the network error with Thử lại when the part does not arrive, and Thử lại fetches it again', async () => {
    const r = rig();
    r.view();
    await r.settle('reject');
    expect(screen.getByText(NETWORK_ERROR)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Thử lại' }));
    expect(loading()).not.toBeNull();
    await r.settle('resolve');
    expect(screen.getByText('phòng học')).toBeTruthy();
    expect(r.importer).toHaveBeenCalledTimes(2);
  });

  it('a failure of the warm-up before the screen opened is not shown: the screen fetches afresh', async () => {
    const r = rig();
    r.chunk.warm();
    await r.settle('reject');
    r.view();
    expect(screen.queryByText(NETWORK_ERROR)).toBeNull();
    expect(loading()).not.toBeNull();
    await r.settle('resolve');
    expect(screen.getByText('phòng học')).toBeTruthy();
  });

  it('a screen opened again after a failure fetches again instead of showing the old error', async () => {
    const r = rig();
    const first = r.view();
    await r.settle('reject');
    first.unmount();
    r.view();
    expect(screen.queryByText(NETWORK_ERROR)).toBeNull();
    expect(loading()).not.toBeNull();
    await r.settle('resolve');
    expect(screen.getByText('phòng học')).toBeTruthy();
    expect(r.importer).toHaveBeenCalledTimes(2);
  });
});
