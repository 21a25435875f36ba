// The GPU board in the Linux window: with ?boardRender=gl the class board
// draws from its render worker on WebGL 2 (the web view must allow WebGL in
// workers), and a stroke drawn with xdotool is drawn by it. Where the
// machine gives the worker no WebGL 2 the board says why in one of its own
// failure texts and draws the stroke with Canvas 2D instead.
//   MORAVINE_CLIENT=<a test build> bash scripts/with-xvfb.sh node --test tests/e2e/app/board-gpu.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor, xdotool } from '../lib/shell.mjs';
import { step } from '../lib/class-entry.mjs';
import { boardPointer, onWritableBoard } from '../lib/class-board.mjs';

const GPU = 'return window.moravineBoardGpu ? { mode: window.moravineBoardGpu.mode, failure: window.moravineBoardGpu.failure, backend: window.moravineBoardGpu.backend } : null';

// The board's own reasons for leaving the GPU.
const FAILURES = /^(worker: |khởi tạo: |mất context WebGL$|GPU hỏng \(mất thiết bị \/ lỗi\)$|render: |khung đầu chưa vẽ xong sau 4000 ms )/;

describe('GPU board in the Linux window', () => {
  it('draws a stroke on WebGL 2 from the render worker, or says why it fell back', async (t) => {
    const { client } = await onWritableBoard(t, {
      beforeSignIn: async (c) => {
        await step(c, `return location.pathname === '/dang-nhap'`, 'the sign-in screen');
        await c.evaluate(`window.leftPage = true; location.replace('/dang-nhap?boardRender=gl'); return true;`);
        await step(c, `return !window.leftPage && location.pathname === '/dang-nhap'`, 'the page opened with its switch');
      },
    });
    const first = await waitFor(
      async () => {
        const g = await client.evaluate(GPU);
        if (g?.mode === '2d' && g.failure) return g;
        const hidden = await client.evaluate(`return document.querySelector('.board__layer--static')?.style.visibility === 'hidden'`);
        return hidden && g?.mode === 'gpu' ? g : null;
      },
      { what: 'the GPU board to draw its first frame or fall back', timeout: 20_000 },
    );
    const { at, over } = await boardPointer(client);
    const stroke = async () => {
      await over(0.3, 0.4);
      await xdotool('mousedown', '1');
      for (let i = 1; i <= 12; i++) await xdotool(...at(0.3 + i * 0.02, 0.4 + i * 0.01));
      await xdotool('mouseup', '1');
    };
    if (first.mode !== 'gpu') {
      t.diagnostic(`fell back to Canvas 2D: ${first.failure}`);
      assert.match(first.failure, FAILURES);
      await stroke();
      await step(client, `return document.querySelector('.board__figure')?.dataset.render === '2d' && document.querySelector('.board__layer--static')?.style.visibility === ''`, 'the stroke on Canvas 2D');
      return;
    }
    const before = (await client.evaluate('return await window.moravineBoardGpu.stats()'))?.objects ?? 0;
    await stroke();
    const stats = await waitFor(
      async () => {
        const s = await client.evaluate('return await window.moravineBoardGpu?.stats()');
        const g = await client.evaluate(GPU);
        if (g?.mode !== 'gpu') return { failed: g?.failure ?? 'no GPU board' };
        return s && s.objects > before ? s : null;
      },
      { what: 'the stroke in the GPU scene', timeout: 15_000 },
    );
    assert.equal(stats.failed, undefined, `fell back to Canvas 2D: ${stats.failed}`);
    assert.match(stats.backend, /^webgl2/);
  });
});
